/*
 * Tests the QIDO request. It places the include list, every present query field under its DICOM
 * tag key, and a fuzzymatching flag into one JSON object. Decoding that object requires the
 * include list and the flag, and gives back an equal request.
 */
#include "BrivelAPI/api/DicomWeb/BrvQidoRequest.h"

#include "KorUtils/KorUtilsError.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// The tag list passed as includefield; its order is kept in the encoded array.
const QStringList studyFields{QStringLiteral("00080060"), QStringLiteral("00201208"), QStringLiteral("00081030")};

} // namespace

TEST(BrvQidoRequestTest, TakesTheQueryUnderDicomTags)
{
    // The name goes through the query initialiser, so it is encoded as "SMITH*". Absent fields
    // produce no key at all.
    BrvQidoQueryRequest query(QStringLiteral("SMITH"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                              std::nullopt, std::nullopt, QStringLiteral("CT"));
    EXPECT_EQ(BrvQidoRequest(studyFields, query).toJson(),
              QJsonObject({{QStringLiteral("includefield"), QJsonArray{"00080060", "00201208", "00081030"}},
                           {QStringLiteral("00100010"), QStringLiteral("SMITH*")},
                           {QStringLiteral("00080061"), QStringLiteral("CT")},
                           {QStringLiteral("fuzzymatching"), true}}));

    // Every field lands under its tag; the referring physician too, and a present empty text stays.
    query = BrvQidoQueryRequest::fromJson(QJsonDocument::fromJson(
        R"({"patientName":"N","patientId":"I","accessionNumber":"A","studyDescription":"D","referringPhysician":"R",
            "institutionName":"H","patientBirthDate":"19700101","studyDate":"20260101","modalitiesInStudy":""})").object());
    // An empty include list is still written, as an empty array. The values come from fromJson, so
    // they carry no added wildcard, and the present empty modalities text keeps its key.
    const QJsonObject all = BrvQidoRequest({}, query).toJson();
    EXPECT_EQ(all, QJsonObject({{QStringLiteral("includefield"), QJsonArray()},
                                {QStringLiteral("00100010"), QStringLiteral("N")},
                                {QStringLiteral("00100020"), QStringLiteral("I")},
                                {QStringLiteral("00080050"), QStringLiteral("A")},
                                {QStringLiteral("00081030"), QStringLiteral("D")},
                                {QStringLiteral("00080090"), QStringLiteral("R")},
                                {QStringLiteral("00080080"), QStringLiteral("H")},
                                {QStringLiteral("00100030"), QStringLiteral("19700101")},
                                {QStringLiteral("00080020"), QStringLiteral("20260101")},
                                {QStringLiteral("00080061"), QStringLiteral("")},
                                {QStringLiteral("fuzzymatching"), true}}));
    // Decoding the tag object rebuilds an equal request. So fromJson reads each tag back into its
    // field without rewriting the name again.
    EXPECT_EQ(BrvQidoRequest::fromJson(all), BrvQidoRequest({}, query));
}

TEST(BrvQidoRequestTest, DecodingNeedsTheIncludeListAndFuzzyMatching)
{
    // Parses the text and decodes its object, so each case below is one JSON literal.
    const auto decode = [](const QByteArray& json) { return BrvQidoRequest::fromJson(QJsonDocument::fromJson(json).object()); };
    // A false flag decodes as false; it is not treated as missing.
    EXPECT_FALSE(decode(R"({"includefield":[],"fuzzymatching":false})").fuzzymatching);
    // A null under a tag decodes to an absent field, just as a missing key would.
    EXPECT_EQ(decode(R"({"includefield":["x"],"fuzzymatching":true,"00100010":null})").patientName, std::nullopt);
    // Each throwing case lacks one required key or gives it the wrong JSON type: a number in the
    // list, or the flag written as text.
    EXPECT_THROW(decode(R"({"includefield":[]})"), JsonDecodingError);
    EXPECT_THROW(decode(R"({"fuzzymatching":true})"), JsonDecodingError);
    EXPECT_THROW(decode(R"({"includefield":[1],"fuzzymatching":true})"), JsonDecodingError);
    EXPECT_THROW(decode(R"({"includefield":[],"fuzzymatching":"true"})"), JsonDecodingError);
}
