/*
 * Checks that each kind of DicomFixture writes a file DCMTK loads back with the expected content.
 * Images are judged by photometric interpretation, frame count, patient id and transfer syntax;
 * documents by SOP class, their content element and having no pixel data. A study UID copied from
 * one fixture carries over, while each file gets its own instance UID.
 */
#include "tests/support/DicomFixture.h"
#include "tests/support/TestHome.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcxfer.h"

#include <gtest/gtest.h>

namespace {

struct Read {
    OFCondition status;
    DcmFileFormat file;
};

// Gives "<absent>" when the lookup fails, so present and missing elements compare in one
// EXPECT_EQ.
std::string element(DcmDataset& dataset, const DcmTagKey& tag)
{
    OFString value;
    return dataset.findAndGetOFString(tag, value).good() ? std::string(value.c_str()) : std::string("<absent>");
}

} // namespace

TEST(DicomFixtureTest, FixturesAreReadableDicomOfTheirKind)
{
    TestHome home;
    const struct {
        const char* name;
        DicomFixture fixture;
        const char* photometric;
        const char* frames;
        E_TransferSyntax syntax;
        bool hasPatientId;
    } cases[] = {
        {"grey 16-bit", DicomFixture::grey16(), "MONOCHROME2", "<absent>", EXS_LittleEndianExplicit, true},
        {"8-bit RGB", DicomFixture::rgb8(), "RGB", "<absent>", EXS_LittleEndianExplicit, true},
        {"multi-frame", DicomFixture::multiFrame(4), "MONOCHROME2", "4", EXS_LittleEndianExplicit, true},
        {"missing patient id", DicomFixture::missingPatientId(), "MONOCHROME2", "<absent>", EXS_LittleEndianExplicit, false},
        {"compressed", DicomFixture::compressed(), "MONOCHROME2", "<absent>", EXS_JPEGLSLossless, true},
    };
    int index = 0;
    // Taken by copy: writeTo changes the fixture by filling in its UIDs, and the table is const.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        // Numbered names keep each case's file apart in the test home.
        const QString path = home.filePath(QStringLiteral("fixture-%1.dcm").arg(index++));
        const QString sop = c.fixture.writeTo(path);
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile(path.toLocal8Bit().constData()).good());
        DcmDataset& dataset = *file.getDataset();
        EXPECT_EQ(element(dataset, DCM_SOPInstanceUID), sop.toStdString());
        EXPECT_EQ(element(dataset, DCM_PhotometricInterpretation), c.photometric);
        EXPECT_EQ(element(dataset, DCM_NumberOfFrames), c.frames);
        EXPECT_EQ(element(dataset, DCM_PatientID) != "<absent>", c.hasPatientId);
        // getOriginalXfer is the syntax the file was read in, so only the compressed case shows
        // JPEG-LS lossless.
        EXPECT_EQ(dataset.getOriginalXfer(), c.syntax);
    }
}

TEST(DicomFixtureTest, FilesOfOneStudyShareItsUid)
{
    TestHome home;
    DicomFixture first = DicomFixture::grey16();
    first.writeTo(home.filePath(QStringLiteral("a.dcm")));
    DicomFixture second = DicomFixture::grey16();
    second.studyInstanceUid = first.studyInstanceUid;
    second.writeTo(home.filePath(QStringLiteral("b.dcm")));
    EXPECT_EQ(second.studyInstanceUid, first.studyInstanceUid);
    // The second fixture's empty SOP UID got a fresh one, distinct from the first's.
    EXPECT_NE(second.sopInstanceUid, first.sopInstanceUid);
}

TEST(DicomFixtureTest, DocumentsCarryTheirClassAndNoPixels)
{
    TestHome home;
    const struct {
        const char* name;
        DicomFixture fixture;
        const char* sopClass;
        DcmTagKey content;
    } cases[] = {
        {"structured report", DicomFixture::structuredReport(), "1.2.840.10008.5.1.4.1.1.88.11", DCM_ValueType},
        {"encapsulated PDF", DicomFixture::encapsulatedPdf(), "1.2.840.10008.5.1.4.1.1.104.1", DCM_EncapsulatedDocument},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = home.filePath(QString::fromLatin1(c.name) + QStringLiteral(".dcm"));
        c.fixture.writeTo(path);
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile(path.toLocal8Bit().constData()).good());
        DcmDataset& dataset = *file.getDataset();
        EXPECT_EQ(element(dataset, DCM_SOPClassUID), c.sopClass);
        // A present element is not enough: it must also hold a value.
        EXPECT_TRUE(dataset.tagExistsWithValue(c.content));
        EXPECT_FALSE(dataset.tagExists(DCM_PixelData));
    }
}
