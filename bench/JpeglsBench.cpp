// JPEG-LS lossless conversion of CT-like images: in-process, as the uploads convert, against DCMTK's
// dcmcjpls started once per file, on the same 200 images in one run. Checks that every converted
// image decodes to exactly the pixels of its source.
#include "KorDCMCore/DicomConverterWrapper.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcuid.h"
#include "dcmtk/dcmjpls/djdecode.h"
#include "dcmtk/oflog/oflog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// Two hundred slices are generated, converted by each side and checked, all within one run.
constexpr int imageCount = 200;
constexpr int size = 512;

// Reports to stderr and ends the process with status 1, so any failed step fails the whole run.
[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "jpegls: %s\n", what);
    std::exit(1);
}

// A 12-bit CT slice: air around an elliptic body of soft tissue with noise, a ring of bone and a
// few brighter organs.
std::vector<Uint16> ctSlice(unsigned seed)
{
    // Seeding by slice number makes each slice reproducible between runs while the slices differ
    // from each other.
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 12.0);
    std::vector<Uint16> pixels(size * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Normalised offsets, so r < 1 lies inside an ellipse with semi-axes of about 215 by
            // 169 pixels centred on the image.
            const double dx = (x - size / 2.0) / (size * 0.42);
            const double dy = (y - size / 2.0) / (size * 0.33);
            const double r = std::sqrt(dx * dx + dy * dy);
            // Later assignments overwrite earlier ones: soft tissue, then the bone ring, then the
            // two round organs, then noise on top.
            double value = 24;   // air
            if (r < 1.0)
                value = 1064 + 30 * std::sin(x / 23.0 + seed) * std::cos(y / 31.0);   // soft tissue
            if (r > 0.86 && r < 0.93)
                value = 2200;   // bone
            if (std::hypot(x - 180.0, y - 240.0) < 40 || std::hypot(x - 330.0, y - 260.0) < 35)
                value = 1150;
            value += noise(random);
            // Clamping to 0..4095 keeps values in the 12 stored bits; air at 24 with noise of 12
            // sometimes clamps to 0.
            pixels[y * size + x] = static_cast<Uint16>(std::clamp(value, 0.0, 4095.0));
        }
    }
    return pixels;
}

void writeSlice(const QString& path, unsigned seed, const std::vector<Uint16>& pixels)
{
    // Buffer that dcmGenerateUniqueIdentifier fills; each slice gets a new SOP instance UID while
    // the study and series UIDs stay fixed, so all slices form one series.
    char uid[100];
    DcmFileFormat file;
    DcmDataset& data = *file.getDataset();
    data.putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage);
    data.putAndInsertString(DCM_SOPInstanceUID, dcmGenerateUniqueIdentifier(uid, SITE_INSTANCE_UID_ROOT));
    data.putAndInsertString(DCM_StudyInstanceUID, "1.2.826.0.1.3680043.10.99.1");
    data.putAndInsertString(DCM_SeriesInstanceUID, "1.2.826.0.1.3680043.10.99.1.1");
    data.putAndInsertString(DCM_PatientID, "BENCH");
    data.putAndInsertString(DCM_Modality, "CT");
    data.putAndInsertString(DCM_InstanceNumber, QByteArray::number(seed).constData());
    data.putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    data.putAndInsertUint16(DCM_SamplesPerPixel, 1);
    data.putAndInsertUint16(DCM_Rows, size);
    data.putAndInsertUint16(DCM_Columns, size);
    // 16 bits allocated, 12 stored, high bit 11, unsigned: this matches the 0..4095 range that
    // ctSlice produces.
    data.putAndInsertUint16(DCM_BitsAllocated, 16);
    data.putAndInsertUint16(DCM_BitsStored, 12);
    data.putAndInsertUint16(DCM_HighBit, 11);
    data.putAndInsertUint16(DCM_PixelRepresentation, 0);
    // With slope 1, a stored value of 1064 (soft tissue) reads as 40 Hounsfield units.
    data.putAndInsertString(DCM_RescaleIntercept, "-1024");
    data.putAndInsertString(DCM_RescaleSlope, "1");
    data.putAndInsertUint16Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));
    // Sources are written uncompressed, so both converters start from the same bytes.
    if (file.saveFile(QFile::encodeName(path).constData(), EXS_LittleEndianExplicit).bad())
        fail("cannot write a source image");
}

// Whether the file decodes to exactly these pixels.
bool samePixels(const QString& path, const std::vector<Uint16>& expected)
{
    DcmFileFormat file;
    // Any load, decode or size mismatch counts as differing, not as an error that stops the run.
    if (file.loadFile(QFile::encodeName(path).constData()).bad())
        return false;
    DcmDataset& data = *file.getDataset();
    // Decoding a JPEG-LS file to native pixels needs the decoder that main registers at start-up.
    if (data.chooseRepresentation(EXS_LittleEndianExplicit, nullptr).bad())
        return false;
    const Uint16* pixels = nullptr;
    unsigned long count = 0;
    if (data.findAndGetUint16Array(DCM_PixelData, pixels, &count).bad() || count != expected.size())
        return false;
    return std::equal(expected.begin(), expected.end(), pixels);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    // Must come before samePixels runs, or the converted files could not be decompressed for the
    // check.
    DJLSDecoderRegistration::registerCodecs();
    OFLog::configure(OFLogger::WARN_LOG_LEVEL);   // the codec's notes on each image are of no interest here
    QTemporaryDir folder;
    if (!folder.isValid())
        fail("no temporary folder");

    QStringList sources;
    // The generated pixels are kept in memory as the reference each converted file is compared
    // with.
    std::vector<std::vector<Uint16>> slices;
    for (int i = 0; i < imageCount; ++i) {
        slices.push_back(ctSlice(static_cast<unsigned>(i + 1)));
        sources << folder.filePath(QStringLiteral("ct-%1.dcm").arg(i));
        writeSlice(sources.last(), static_cast<unsigned>(i + 1), slices.back());
    }

    QStringList ours;
    QElapsedTimer timer;
    // The timer covers only the sequential in-process conversions on this one thread, not the
    // writing of the sources.
    timer.start();
    for (const QString& source : sources) {
        std::optional<QString> error;
        const std::optional<QString> converted = DicomConverterWrapper::convertToJPEGLossless(source, &error);
        if (!converted)
            fail("in-process conversion failed");
        ours << *converted;
    }
    const double oursSeconds = timer.nsecsElapsed() / 1e9;

    timer.restart();
    // One dcmcjpls process per file, run one after another, so each file pays for the start of a
    // process.
    for (int i = 0; i < imageCount; ++i) {
        QProcess tool;
        tool.start(QStringLiteral("dcmcjpls"), {sources[i], folder.filePath(QStringLiteral("tool-%1.dcm").arg(i))});
        // Each file gets up to a minute; a timeout, crash or non-zero exit aborts the run.
        if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
            fail("dcmcjpls failed");
    }
    const double toolSeconds = timer.nsecsElapsed() / 1e9;

    int differing = 0;
    for (int i = 0; i < imageCount; ++i) {
        // Only the in-process outputs are compared here, and each one is deleted after its check.
        if (!samePixels(ours[i], slices[i]))
            ++differing;
        QFile::remove(ours[i]);
    }
    const double oursRate = imageCount / oursSeconds;
    const double toolRate = imageCount / toolSeconds;
    std::printf("images=%d size=%dx%d bits=16\n", imageCount, size, size);
    std::printf("in_process_images_per_s=%.1f\n", oursRate);
    std::printf("dcmcjpls_images_per_s=%.1f\n", toolRate);
    std::printf("images_with_pixel_differences=%d\n", differing);
    // Above 1 means in-process is faster: 200 images in 4 s (50/s) against 10 s (20/s) prints
    // 2.50.
    std::printf("jpegls_vs_dcmcjpls_ratio=%.2f\n", oursRate / toolRate);
    // The exit status reports the pixel check, so a mismatch fails the run even though the rates
    // were printed.
    return differing == 0 ? 0 : 1;
}
