/*
 * Builds small DICOM files with DCMTK from a DicomFixture's fields. Each named constructor starts
 * from the default fixture and changes a few fields. writeTo fills in missing UIDs and writes the
 * patient, study and series elements. A report or PDF then gets its document elements and is saved
 * uncompressed; an image gets its pixel description and a generated gradient, compressed to
 * JPEG-LS when asked. Every DCMTK call goes through check, so any failure ends the process.
 */
#include "tests/support/DicomFixture.h"
#include "KorDCMCore/Internal/DcmtkCodecs.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcuid.h"
#include "dcmtk/dcmjpls/djdecode.h"
#include "dcmtk/dcmjpls/djencode.h"
#include "dcmtk/dcmjpls/djrparam.h"

#include <QByteArray>

#include <mutex>
#include <vector>

namespace {

QString newUid()
{
    // DICOM UIDs are at most 64 characters, so 100 bytes hold any generated one; the function
    // writes into this buffer and returns it.
    char uid[100];
    return QString::fromLatin1(dcmGenerateUniqueIdentifier(uid, SITE_INSTANCE_UID_ROOT));
}

// qFatal stops the process with the failing step and DCMTK's text, so no test ever reads a
// half-built fixture.
void check(const OFCondition& condition, const char* what)
{
    if (condition.bad())
        qFatal("DicomFixture: %s failed: %s", what, condition.text());
}

// Values are stored as their UTF-8 bytes.
void put(DcmDataset& dataset, const DcmTagKey& tag, const QString& value)
{
    check(dataset.putAndInsertString(tag, value.toUtf8().constData()), "putAndInsertString");
}

void registerJpegLsCodecs()
{
    // std::call_once registers the codecs exactly once, however many compressed fixtures are
    // written, also from several threads.
    static std::once_flag once;
    std::call_once(once, [] {
        // The process keeps the first registration's parameters: the same as the converter's.
        DJLSEncoderRegistration::registerCodecs(0, 0, 0, 0, jpegLsPreferCookedEncoding);
        DJLSDecoderRegistration::registerCodecs();
    });
}

} // namespace

DicomFixture DicomFixture::rgb8()
{
    DicomFixture fixture;
    fixture.pixels = Pixels::rgb8;
    return fixture;
}

DicomFixture DicomFixture::multiFrame(int frames)
{
    DicomFixture fixture;
    // Only values above one add a NumberOfFrames element in writeTo.
    fixture.frames = frames;
    return fixture;
}

DicomFixture DicomFixture::missingPatientId()
{
    DicomFixture fixture;
    // With no value, writeTo leaves PatientID out of the dataset.
    fixture.patientId.reset();
    return fixture;
}

DicomFixture DicomFixture::compressed()
{
    DicomFixture fixture;
    fixture.jpegLsCompressed = true;
    return fixture;
}

DicomFixture DicomFixture::structuredReport()
{
    DicomFixture fixture;
    fixture.content = Content::structuredReport;
    fixture.sopClassUid = QStringLiteral("1.2.840.10008.5.1.4.1.1.88.11");   // basic text SR
    fixture.modality = QStringLiteral("SR");
    return fixture;
}

DicomFixture DicomFixture::encapsulatedPdf()
{
    DicomFixture fixture;
    fixture.content = Content::encapsulatedPdf;
    fixture.sopClassUid = QStringLiteral("1.2.840.10008.5.1.4.1.1.104.1");   // encapsulated PDF
    fixture.modality = QStringLiteral("DOC");
    return fixture;
}

QString DicomFixture::writeTo(const QString& path)
{
    // Each empty UID is replaced by a new one and stored back in the fixture. A caller can read it
    // after writing and give it to a second fixture to share a study.
    if (studyInstanceUid.isEmpty())
        studyInstanceUid = newUid();
    if (seriesInstanceUid.isEmpty())
        seriesInstanceUid = newUid();
    if (sopInstanceUid.isEmpty())
        sopInstanceUid = newUid();

    DcmFileFormat file;
    DcmDataset& dataset = *file.getDataset();
    put(dataset, DCM_SOPClassUID, sopClassUid);
    put(dataset, DCM_SOPInstanceUID, sopInstanceUid);
    put(dataset, DCM_StudyInstanceUID, studyInstanceUid);
    put(dataset, DCM_SeriesInstanceUID, seriesInstanceUid);
    put(dataset, DCM_PatientName, patientName);
    if (patientId)
        put(dataset, DCM_PatientID, *patientId);
    put(dataset, DCM_Modality, modality);
    put(dataset, DCM_StudyDate, studyDate);
    put(dataset, DCM_StudyDescription, studyDescription);
    put(dataset, DCM_SeriesNumber, QStringLiteral("1"));
    put(dataset, DCM_InstanceNumber, QStringLiteral("1"));

    if (content == Content::structuredReport) {
        put(dataset, DCM_ValueType, QStringLiteral("CONTAINER"));
        put(dataset, DCM_ContinuityOfContent, QStringLiteral("SEPARATE"));
        put(dataset, DCM_CompletionFlag, QStringLiteral("COMPLETE"));
        put(dataset, DCM_VerificationFlag, QStringLiteral("UNVERIFIED"));
    } else if (content == Content::encapsulatedPdf) {
        const QByteArray pdf = "%PDF-1.4\n%%EOF\r\n";   // even length, as OB values must be
        put(dataset, DCM_MIMETypeOfEncapsulatedDocument, QStringLiteral("application/pdf"));
        check(dataset.putAndInsertUint8Array(DCM_EncapsulatedDocument,
                                             reinterpret_cast<const Uint8*>(pdf.constData()),
                                             static_cast<unsigned long>(pdf.size())),
              "EncapsulatedDocument");
    }
    // Saves with the meta header, or as a bare dataset when withMetaHeader is false. Either way it
    // returns the SOP Instance UID, the result of writeTo.
    const auto save = [&](E_TransferSyntax syntax) {
        const QByteArray encodedPath = path.toLocal8Bit();
        if (withMetaHeader)
            check(file.saveFile(encodedPath.constData(), syntax), "saveFile");
        else
            check(dataset.saveFile(encodedPath.constData(), syntax), "saveFile (dataset)");
        return sopInstanceUid;
    };
    // Reports and PDFs end here: no pixel elements are written for them.
    if (content != Content::image)
        return save(EXS_LittleEndianExplicit);

    // Colour is three 8-bit samples; grey is one sample of 12 stored bits (high bit 11) in 16
    // allocated ones.
    const bool colour = pixels == Pixels::rgb8;
    const int samples = colour ? 3 : 1;
    const int bits = colour ? 8 : 16;
    check(dataset.putAndInsertUint16(DCM_SamplesPerPixel, samples), "SamplesPerPixel");
    put(dataset, DCM_PhotometricInterpretation, colour ? QStringLiteral("RGB") : QStringLiteral("MONOCHROME2"));
    if (colour)
        check(dataset.putAndInsertUint16(DCM_PlanarConfiguration, 0), "PlanarConfiguration");
    check(dataset.putAndInsertUint16(DCM_Rows, rows), "Rows");
    check(dataset.putAndInsertUint16(DCM_Columns, columns), "Columns");
    check(dataset.putAndInsertUint16(DCM_BitsAllocated, bits), "BitsAllocated");
    check(dataset.putAndInsertUint16(DCM_BitsStored, colour ? 8 : 12), "BitsStored");
    check(dataset.putAndInsertUint16(DCM_HighBit, colour ? 7 : 11), "HighBit");
    check(dataset.putAndInsertUint16(DCM_PixelRepresentation, 0), "PixelRepresentation");
    // Single-frame files carry no NumberOfFrames at all.
    if (frames > 1)
        put(dataset, DCM_NumberOfFrames, QString::number(frames));

    // A gradient that differs per frame, so a decoder that mixes frames up is caught.
    const size_t values = static_cast<size_t>(rows) * columns * samples * frames;
    if (colour) {
        std::vector<Uint8> data(values);
        for (size_t i = 0; i < values; ++i)
            data[i] = static_cast<Uint8>((i * 7 + i / (rows * columns * samples)) % 256);
        check(dataset.putAndInsertUint8Array(DCM_PixelData, data.data(), static_cast<unsigned long>(values)), "PixelData");
    } else {
        std::vector<Uint16> data(values);
        for (size_t i = 0; i < values; ++i)
            data[i] = static_cast<Uint16>((i * 37 + 100 * (i / (rows * columns))) % 4096);
        check(dataset.putAndInsertUint16Array(DCM_PixelData, data.data(), static_cast<unsigned long>(values)), "PixelData");
    }

    E_TransferSyntax syntax = EXS_LittleEndianExplicit;
    if (jpegLsCompressed) {
        registerJpegLsCodecs();
        DJLSRepresentationParameter lossless(2, OFTrue);
        // Converts the pixel data in place to JPEG-LS lossless. The save then uses the same
        // syntax, so the file is written compressed.
        check(dataset.chooseRepresentation(EXS_JPEGLSLossless, &lossless), "JPEG-LS compression");
        syntax = EXS_JPEGLSLossless;
    }
    return save(syntax);
}
