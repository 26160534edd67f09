/*
 * Tests the QIDO query value. Its initialiser turns a given patient name into a prefix match by
 * adding an asterisk. JSON decoding and encoding keep every value exactly as it is and leave
 * absent fields out.
 */
#include "BrivelAPI/api/DicomWeb/BrvQidoQueryRequest.h"

#include "KorUtils/KorUtilsError.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

TEST(BrvQidoQueryRequestTest, TheInitialiserMakesThePatientNameAPrefix)
{
    // Each case maps a given name to the stored one. The asterisk is added even to an empty name
    // or to one that already has its own wildcard, and only an absent name stays absent.
    const struct {
        const char* name;
        std::optional<QString> given;
        std::optional<QString> stored;
    } cases[] = {
        {"a name", QStringLiteral("SMITH"), QStringLiteral("SMITH*")},
        {"an empty name", QStringLiteral(""), QStringLiteral("*")},
        {"a name with its own wildcard", QStringLiteral("SM*"), QStringLiteral("SM**")},
        {"no name", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the first, second, seventh and ninth arguments are set, so the checks below show
        // that the name alone is rewritten and everything else is kept.
        const BrvQidoQueryRequest query(c.given, QStringLiteral("ID*"), std::nullopt, std::nullopt, std::nullopt,
                                        std::nullopt, QStringLiteral("19700101"), std::nullopt, QStringLiteral("CT"));
        EXPECT_EQ(query.patientName, c.stored);
        EXPECT_EQ(query.patientId, QStringLiteral("ID*"));   // every other value as given
        EXPECT_EQ(query.patientBirthDate, QStringLiteral("19700101"));
        EXPECT_EQ(query.modalitiesInStudy, QStringLiteral("CT"));
        EXPECT_EQ(query.accessionNumber, std::nullopt);
    }
}

TEST(BrvQidoQueryRequestTest, JsonKeepsValuesAsTheyAre)
{
    // The unknown key "other" is ignored and a JSON null decodes to an absent value, so encoding
    // again gives back only patientName. A number where text is expected makes decoding throw.
    const BrvQidoQueryRequest decoded =
        BrvQidoQueryRequest::fromJson(QJsonDocument::fromJson(R"({"patientName":"SMITH","studyDate":null,"other":1})").object());
    EXPECT_EQ(decoded.patientName, QStringLiteral("SMITH"));
    EXPECT_EQ(decoded.studyDate, std::nullopt);
    EXPECT_EQ(decoded.toJson(), QJsonObject({{QStringLiteral("patientName"), QStringLiteral("SMITH")}}));
    EXPECT_EQ(BrvQidoQueryRequest().toJson(), QJsonObject());
    EXPECT_THROW(BrvQidoQueryRequest::fromJson(QJsonDocument::fromJson(R"({"patientId":7})").object()), JsonDecodingError);
}
