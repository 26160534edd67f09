/*
 * Tests the helpers that turn QIDO-RS DICOM JSON into table rows. It covers how dates and times
 * split into raw digits and display text, and how study and series rows are built from tag maps.
 * It also checks the sort key for series numbers and the UID-check and de-duplication helpers.
 * Each table-driven loop uses SCOPED_TRACE so a failure names its input.
 */
#include "BrivelGateway/Browsers/BrivelCloudQidoRows.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Parses a literal into a JSON object; text that is not an object yields an empty QJsonObject.
QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

TEST(BrivelCloudQidoRowsTest, DatesAndTimesKeepTheirDigitsOnlyWhenTheyAreReal)
{
    // Each case gives the input, the expected raw digits and the expected display text; "--" with
    // an empty raw value means the input was rejected. 20260230 has no 30th of February, 20261301
    // has month 13, and 2026021 has only seven digits.
    const struct {
        const char* input;
        const char* raw;
        const char* display;
    } dates[] = {
        {"20260214", "20260214", "2026-02-14"},
        {"2026.02.14", "20260214", "2026-02-14"},
        {" 2026-02-14 ", "20260214", "2026-02-14"},
        {"20260230", "", "--"},
        {"20261301", "", "--"},
        {"2026021", "", "--"},
        {"", "", "--"},
    };
    for (const auto& c : dates) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(qidoDateParts(QString::fromUtf8(c.input)),
                  std::make_pair(QString::fromUtf8(c.raw), QString::fromUtf8(c.display)));
    }
    // Fractional seconds are dropped from the raw digits. 1015 is too short, and 256000 would be
    // hour 25, minute 60.
    const struct {
        const char* input;
        const char* raw;
        const char* display;
    } times[] = {
        {"101530", "101530", "10:15:30"},
        {"101530.123456", "101530", "10:15:30"},
        {"10:15:30", "101530", "10:15:30"},
        {"1015", "", "--"},
        {"256000", "", "--"},
    };
    for (const auto& c : times) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(qidoTimeParts(QString::fromUtf8(c.input)),
                  std::make_pair(QString::fromUtf8(c.raw), QString::fromUtf8(c.display)));
    }
}

TEST(BrivelCloudQidoRowsTest, AStudyRowShowsMissingTextsAsDashesAndIsNeverRejected)
{
    // The UID carries surrounding spaces and a newline that must be trimmed. The PN value's caret
    // becomes a space. No study description tag (00081030) is given, so that field shows "--".
    const BrivelCloudQidoStudyRow full = BrivelCloudQidoStudyRow::fromDicomJson(object(R"({
        "0020000D": {"vr": "UI", "Value": [" 1.2.3 \n"]},
        "00100010": {"vr": "PN", "Value": [{"Alphabetic": "Doe^Jane"}]},
        "00100020": {"vr": "LO", "Value": ["P-1"]},
        "00080020": {"vr": "DA", "Value": ["20260301"]},
        "00080030": {"vr": "TM", "Value": ["083000"]},
        "00080060": {"vr": "CS", "Value": ["CT"]},
        "00201208": {"vr": "IS", "Value": [42]}})"));
    // When a UID is present, the row id is the trimmed UID.
    EXPECT_EQ(full.id, QStringLiteral("1.2.3"));
    EXPECT_EQ(full.studyInstanceUIDRaw, QStringLiteral("1.2.3"));
    EXPECT_EQ(full.patientName, QStringLiteral("Doe Jane"));
    EXPECT_EQ(full.studyDateDisplay, QStringLiteral("2026-03-01"));
    EXPECT_EQ(full.studyTimeDisplay, QStringLiteral("08:30:00"));
    EXPECT_EQ(full.studyDescription, QStringLiteral("--"));
    EXPECT_EQ(full.numberOfImages, 42);

    // Without a UID, the row still gets a 36-character id, and a second call gives a different
    // one. Rows without a UID therefore never share an id, and no row is rejected.
    const BrivelCloudQidoStudyRow empty = BrivelCloudQidoStudyRow::fromDicomJson({});
    EXPECT_EQ(empty.studyInstanceUIDRaw, QString());
    EXPECT_EQ(empty.studyInstanceUID, QStringLiteral("--"));
    EXPECT_EQ(empty.id.size(), 36);
    EXPECT_NE(BrivelCloudQidoStudyRow::fromDicomJson({}).id, empty.id);
    EXPECT_EQ(empty.studyDateRaw, QString());
    EXPECT_EQ(empty.studyTimeDisplay, QStringLiteral("--"));
    EXPECT_EQ(empty.numberOfImages, 0);
}

TEST(BrivelCloudQidoRowsTest, SeriesNumbersSortAsNumbersAndOthersComeLast)
{
    // Each case gives the JSON, the expected raw number, the display text and the sort key. Text
    // that is not an integer, or one beyond qint64 like the 20-digit value, gets noSeriesNumber as
    // its sort key but keeps its raw and display text. Only a missing tag displays as "--".
    const struct {
        const char* json;
        const char* raw;
        const char* display;
        qint64 sort;
    } cases[] = {
        {R"({"00200011": {"vr": "IS", "Value": [3]}})", "3", "3", 3},
        {R"({"00200011": {"vr": "IS", "Value": [" 12 "]}})", "12", "12", 12},
        {R"({"00200011": {"vr": "IS", "Value": ["-4"]}})", "-4", "-4", -4},
        {R"({"00200011": {"vr": "IS", "Value": ["A1"]}})", "A1", "A1", BrivelCloudQidoSeriesRow::noSeriesNumber},
        {R"({"00200011": {"vr": "IS", "Value": ["99999999999999999999"]}})", "99999999999999999999",
         "99999999999999999999", BrivelCloudQidoSeriesRow::noSeriesNumber},
        {R"({})", "", "--", BrivelCloudQidoSeriesRow::noSeriesNumber},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const BrivelCloudQidoSeriesRow row = BrivelCloudQidoSeriesRow::fromDicomJson(object(c.json));
        EXPECT_EQ(row.seriesNumberRaw, QString::fromUtf8(c.raw));
        EXPECT_EQ(row.seriesNumberDisplay, QString::fromUtf8(c.display));
        EXPECT_EQ(row.seriesNumberSort, c.sort);
    }
}

TEST(BrivelCloudQidoRowsTest, OnlyDigitsAndDotsOfAtMost64CharactersAreUsableUids)
{
    // 64 characters pass and 65 fail. Slashes, "..", "?" and "=" are rejected, and so is the empty
    // string.
    EXPECT_TRUE(isUsableDicomUid(QStringLiteral("1.2.840.10008.1")));
    EXPECT_TRUE(isUsableDicomUid(QString(64, QLatin1Char('1'))));
    EXPECT_FALSE(isUsableDicomUid(QString(65, QLatin1Char('1'))));
    EXPECT_FALSE(isUsableDicomUid(QStringLiteral("1.2/../3")));
    EXPECT_FALSE(isUsableDicomUid(QStringLiteral("1.2?x=1")));
    EXPECT_FALSE(isUsableDicomUid(QString()));
    // Keeps the first "b" in its place and drops the later duplicate.
    EXPECT_EQ(uniquedPreservingOrder({QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b")}),
              (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
}
