/*
 * Tests BrvTagParser's two readers of a DICOM JSON attribute, found by its tag: getStringTag gives
 * the first value as text and getIntTag gives it as an integer. Each row feeds both readers the
 * same object. Neither throws on a missing key, a missing or empty Value, a wrong shape or a null;
 * text falls back to empty and the integer to nullopt. The two readers never convert between
 * kinds, so a number gives no text and digits in a string give no integer. A person name yields
 * its Alphabetic form with each caret turned into a space.
 */
#include "BrivelAPI/api/DicomWeb/BrvTagParser.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Every fixture is a complete JSON object.
QJsonObject object(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

// 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so the integer must be read at
// full 64-bit precision. 3.5 gives nothing rather than being truncated to 3. "Doe^Jane^^Dr"
// becomes "Doe Jane  Dr": the empty component leaves two spaces and nothing is trimmed.
TEST(BrvTagParserTest, ReadsTheFirstValueForgivingWhatIsMissing)
{
    const struct {
        const char* name;
        QByteArray json;
        BrvDicomTag tag;
        QString text;
        std::optional<qint64> integer;
    } cases[] = {
        {"no such key", R"({"00080060":{"vr":"CS","Value":["CT"]}})", BrvDicomTag::seriesNumber, "", std::nullopt},
        {"attribute without Value", R"({"00200011":{"vr":"IS"}})", BrvDicomTag::seriesNumber, "", std::nullopt},
        {"empty Value", R"({"00200011":{"vr":"IS","Value":[]}})", BrvDicomTag::seriesNumber, "", std::nullopt},
        {"attribute not an object", R"({"00200011":[3]})", BrvDicomTag::seriesNumber, "", std::nullopt},
        {"Value not a list", R"({"00200011":{"vr":"IS","Value":3}})", BrvDicomTag::seriesNumber, "", std::nullopt},
        {"a number", R"({"00200011":{"vr":"IS","Value":[3]}})", BrvDicomTag::seriesNumber, "", 3},
        {"digits as text", R"({"00200011":{"vr":"IS","Value":["3"]}})", BrvDicomTag::seriesNumber, "3", std::nullopt},
        {"a fraction", R"({"00200011":{"vr":"DS","Value":[3.5]}})", BrvDicomTag::seriesNumber, "", std::nullopt},
        {"an integer beyond doubles", R"({"00201208":{"vr":"IS","Value":[9007199254740993]}})",
         BrvDicomTag::numberofStudyRelatedInstances, "", 9007199254740993LL},
        {"first of two values", R"({"00080060":{"vr":"CS","Value":["CT","PT"]}})", BrvDicomTag::modality, "CT", std::nullopt},
        {"null first value", R"({"00080060":{"vr":"CS","Value":[null,"PT"]}})", BrvDicomTag::modality, "", std::nullopt},
        {"text unchanged", R"({"00081030":{"vr":"LO","Value":["  Brain ^ MRI "]}})", BrvDicomTag::studyDescription,
         "  Brain ^ MRI ", std::nullopt},
        {"person name", R"({"00100010":{"vr":"PN","Value":[{"Alphabetic":"Doe^Jane^^Dr"}]}})", BrvDicomTag::patientName,
         "Doe Jane  Dr", std::nullopt},
        {"person name with a trailing caret", R"({"00100010":{"vr":"PN","Value":[{"Alphabetic":"Doe^"}]}})",
         BrvDicomTag::patientName, "Doe ", std::nullopt},
        {"person name without Alphabetic", R"({"00100010":{"vr":"PN","Value":[{"Ideographic":"山田^太郎"}]}})",
         BrvDicomTag::patientName, "", std::nullopt},
    };
    // Both readers run on every row, so each row also fixes what the other reader returns for that
    // value.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BrvTagParser::getStringTag(object(c.json), c.tag), c.text);
        EXPECT_EQ(BrvTagParser::getIntTag(object(c.json), c.tag), c.integer);
    }
}
