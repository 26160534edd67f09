/*
 * Tests DicomElementValues::parsedDicomFile, which turns a map of element values into a
 * ParsedDicomFile. One test reads the map of a real written two-frame file. A table of
 * single-entry maps then shows, for each field, which value types are read and which are treated
 * as missing.
 */
#include "BrivelGateway/LocalStore/DicomElementValues.h"

#include "KorDCMCore/DicomFile.h"
#include "tests/support/DicomFixture.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

using Key = DicomFile::Key;

// A map with a single element, so each case tests one field alone.
QVariantMap with(QLatin1StringView key, const QVariant& value)
{
    return {{QString(key), value}};
}

} // namespace

TEST(DicomElementValuesTest, AParsedFileBecomesItsRecord)
{
    TestHome home;
    const QString path = home.filePath(QStringLiteral("ct.dcm"));
    DicomFixture fixture = DicomFixture::multiFrame(2);
    // writeTo returns the SOP instance UID written into the file.
    const QString sop = fixture.writeTo(path);

    const ParsedDicomFile file = DicomElementValues::parsedDicomFile(DicomFile(path).dicomElements());
    EXPECT_EQ(file.patientUID, QStringLiteral("PAT-0001"));
    EXPECT_EQ(file.studyID, fixture.studyInstanceUid);
    EXPECT_EQ(file.seriesID, fixture.seriesInstanceUid);
    EXPECT_EQ(file.seriesInstanceUID, fixture.seriesInstanceUid);
    EXPECT_EQ(file.sopUID, sop);
    EXPECT_EQ(file.filePath, path);
    EXPECT_EQ(file.fileType, QString(DicomFile::dicomFileType));
    EXPECT_TRUE(file.hasDICOM);
    EXPECT_EQ(file.numberOfFrames, 2);
    // The fixture's file has no series count of its own, so this is 1.
    EXPECT_EQ(file.numberOfSeries, 1);
}

TEST(DicomElementValuesTest, ValuesOfTheWrongKindCountAsMissing)
{
    const QList<float> six{1, 0, 0, 0, 1, 0};
    // Each case pairs one map with a check on the result. The cases show that integer fields
    // accept decimal text with a sign and cut fractions (2.9 gives 2). Text past 64 bits, 1e30 and
    // infinity fall back to the default: 1 for frame and series counts, 0 for width. Window values
    // accept numbers but not text. Flags, dates and text fields need their own type. The
    // orientation and origin fields need a list of float, and the slice location must be a real
    // number.
    const struct {
        const char* name;
        QVariantMap elements;
        std::function<bool(const ParsedDicomFile&)> holds;
    } cases[] = {
        {"nothing at all", {}, [](const ParsedDicomFile& f) { return f == ParsedDicomFile{}; }},
        {"a number as patient key", with(Key::patientUID, 12), [](const ParsedDicomFile& f) { return f.patientUID.isEmpty(); }},
        {"an empty study UID stays a value", with(Key::studyID, QString()),
         [](const ParsedDicomFile& f) { return f.studyID == QString(); }},
        {"decimal text", with(Key::numberOfFrames, QStringLiteral("3")), [](const ParsedDicomFile& f) { return f.numberOfFrames == 3; }},
        {"signed text", with(Key::imageID, QStringLiteral("-3")), [](const ParsedDicomFile& f) { return f.imageID == -3; }},
        {"plus sign", with(Key::seriesNumber, QStringLiteral("+12")), [](const ParsedDicomFile& f) { return f.seriesNumber == 12; }},
        {"not a number", with(Key::numberOfSeries, QStringLiteral("two")), [](const ParsedDicomFile& f) { return f.numberOfSeries == 1; }},
        {"text past 64 bits", with(Key::width, QStringLiteral("99999999999999999999")), [](const ParsedDicomFile& f) { return f.width == 0; }},
        {"a fraction is cut", with(Key::height, 2.9), [](const ParsedDicomFile& f) { return f.height == 2; }},
        {"a huge number", with(Key::numberOfFrames, 1e30), [](const ParsedDicomFile& f) { return f.numberOfFrames == 1; }},
        {"not finite", with(Key::numberOfFrames, std::numeric_limits<double>::infinity()),
         [](const ParsedDicomFile& f) { return f.numberOfFrames == 1; }},
        {"window as an integer", with(Key::WindowWidth, 400), [](const ParsedDicomFile& f) { return f.windowWidth == 400.0; }},
        {"window as text", with(Key::WindowCenter, QStringLiteral("40")), [](const ParsedDicomFile& f) { return !f.windowCenter; }},
        {"a flag as text", with(Key::hasDICOM, QStringLiteral("true")), [](const ParsedDicomFile& f) { return !f.hasDICOM; }},
        {"a flag", with(Key::hasDICOM, true), [](const ParsedDicomFile& f) { return f.hasDICOM; }},
        {"a date as text", with(Key::studyDate, QStringLiteral("20240101")), [](const ParsedDicomFile& f) { return !f.studyDate; }},
        {"an invalid date", with(Key::studyDate, QDateTime()), [](const ParsedDicomFile& f) { return !f.studyDate; }},
        {"floats", with(Key::orientation, QVariant::fromValue(six)), [six](const ParsedDicomFile& f) { return f.orientation == six; }},
        {"doubles are not floats", with(Key::origin, QVariant::fromValue(QList<double>{1, 2, 3})),
         [](const ParsedDicomFile& f) { return !f.origin; }},
        {"a slice location only as a real number", with(Key::sliceLocation, 5), [](const ParsedDicomFile& f) { return !f.sliceLocation; }},
        {"a slice location", with(Key::sliceLocation, -2.5), [](const ParsedDicomFile& f) { return f.sliceLocation == -2.5; }},
        {"a number as text field", with(Key::modality, 7), [](const ParsedDicomFile& f) { return !f.modality; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.holds(DicomElementValues::parsedDicomFile(c.elements)));
    }
}
