/*
 * Tests the conversion of DICOM files into JPEG-LS lossless copies. Sources are written from
 * fixtures into a per-test home, some re-encoded first by DCMTK tools or filled with noise; the
 * converter writes each copy into a private folder under TMPDIR, which the fixture points into
 * that home. expectLosslessCopy checks where the copy lies, its permissions, transfer syntax, UIDs
 * and patient name, and that both this process and dcmdjpls decode it to the source's pixels.
 * Further tests cover failures and their reasons, a valgrind run in a separate process, a removed
 * folder, and many threads converting at once.
 */
#include "KorDCMCore/DicomConverterWrapper.h"
#include "KorDCMCore/Internal/DcmtkCodecs.h"
#include "tests/support/DicomFixture.h"
#include "tests/support/TestHome.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdatset.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcpixel.h"
#include "dcmtk/dcmdata/dcpixseq.h"
#include "dcmtk/dcmdata/dcpxitem.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// The transfer syntax UID that every converted copy must carry.
constexpr const char* jpegLsLossless = "1.2.840.10008.1.2.4.80";

// Runs a DCMTK command-line tool and returns its standard output; fails the test when it fails.
QByteArray runTool(const QString& program, const QStringList& arguments)
{
    // Waits up to 60 s; a failure is reported with the tool's error output, but the output is
    // still returned so the test goes on.
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForFinished(60000);
    EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// One element's value as dcmdump prints it, e.g. a UID.
QString dumped(const QString& file, const char* tag)
{
    const QString output = QString::fromUtf8(
        runTool(QStringLiteral("dcmdump"), {QStringLiteral("-q"), QStringLiteral("-Un"), QStringLiteral("+P"),
                                            QLatin1StringView(tag), file}));
    // The first bracketed value in the dump is the element's value; "<absent>" stands in when
    // there is none, so comparisons stay defined.
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("\\[([^\\]]*)\\]")).match(output);
    return match.hasMatch() ? match.captured(1) : QStringLiteral("<absent>");
}

// The pixel data as uncompressed bytes, whatever the file's encoding.
QByteArray decodedPixels(const QString& file)
{
    // Registered so that compressed sources can be decoded here.
    registerDcmtkCodecs();
    DcmFileFormat format;
    if (format.loadFile(QFile::encodeName(file).constData()).bad())
        return "<unreadable>";
    DcmDataset& dataset = *format.getDataset();
    // Choosing explicit little endian decompresses the pixel data in place, and fails when no
    // codec handles the encoding.
    if (dataset.chooseRepresentation(EXS_LittleEndianExplicit, nullptr).bad())
        return "<undecodable>";
    DcmElement* pixels = nullptr;
    if (dataset.findAndGetElement(DCM_PixelData, pixels).bad())
        return "<no pixels>";
    // OW pixel data is read as 16-bit words; getLength is in bytes, so the array holds the raw
    // bytes.
    if (pixels->getVR() == EVR_OW) {
        Uint16* words = nullptr;
        if (pixels->getUint16Array(words).bad())
            return "<unreadable words>";
        return QByteArray(reinterpret_cast<const char*>(words), static_cast<qsizetype>(pixels->getLength()));
    }
    Uint8* bytes = nullptr;
    if (pixels->getUint8Array(bytes).bad())
        return "<unreadable bytes>";
    return QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(pixels->getLength()));
}

QByteArray contents(const QString& file)
{
    QFile reader(file);
    return reader.open(QIODevice::ReadOnly) ? reader.readAll() : QByteArray("<unreadable>");
}

// Replaces an image's pixels with noise over all its stored bits (CT and MR images use all 16), which
// JPEG-LS compresses to more than the raw size. Up to 8 bits stored are allocated bytes, more words.
void useFullRangeNoise(const QString& file, Uint16 bitsStored, bool signedPixels)
{
    DcmFileFormat format;
    ASSERT_TRUE(format.loadFile(QFile::encodeName(file).constData()).good());
    DcmDataset& dataset = *format.getDataset();
    Uint16 rows = 0;
    Uint16 columns = 0;
    Uint16 samplesPerPixel = 1;
    Sint32 frames = 0;
    ASSERT_TRUE(dataset.findAndGetUint16(DCM_Rows, rows).good() && dataset.findAndGetUint16(DCM_Columns, columns).good());
    ASSERT_TRUE(dataset.findAndGetUint16(DCM_SamplesPerPixel, samplesPerPixel).good());
    if (dataset.findAndGetSint32(DCM_NumberOfFrames, frames).bad() || frames < 1)
        frames = 1;   // absent: one frame
    // Samples in all frames, e.g. 300 × 257 × 1 × 1 = 77100.
    const size_t count = size_t(rows) * columns * samplesPerPixel * size_t(frames);
    // Seeded with the bit depth, so each run writes the same noise.
    QRandomGenerator generator(bitsStored);
    const Uint16 bitsAllocated = bitsStored <= 8 ? 8 : 16;
    ASSERT_TRUE(dataset.putAndInsertUint16(DCM_BitsAllocated, bitsAllocated).good());
    ASSERT_TRUE(dataset.putAndInsertUint16(DCM_BitsStored, bitsStored).good());
    // The high bit is one below the stored bits, 15 for 16.
    ASSERT_TRUE(dataset.putAndInsertUint16(DCM_HighBit, bitsStored - 1).good());
    ASSERT_TRUE(dataset.putAndInsertUint16(DCM_PixelRepresentation, signedPixels ? 1 : 0).good());
    if (bitsAllocated == 8) {
        std::vector<Uint8> values(count + count % 2);   // an even length, as the value must have
        for (size_t i = 0; i < count; ++i)
            values[i] = static_cast<Uint8>(generator.bounded(1u << bitsStored));
        ASSERT_TRUE(dataset.putAndInsertUint8Array(DCM_PixelData, values.data(), static_cast<unsigned long>(values.size())).good());
    } else {
        std::vector<Uint16> values(count);
        for (Uint16& value : values)
            value = static_cast<Uint16>(generator.bounded(1u << bitsStored));
        ASSERT_TRUE(dataset.putAndInsertUint16Array(DCM_PixelData, values.data(), static_cast<unsigned long>(values.size())).good());
    }
    // Saved uncompressed, so the converter has to encode the noise itself.
    ASSERT_TRUE(format.saveFile(QFile::encodeName(file).constData(), EXS_LittleEndianExplicit).good());
}

// Rewrites a file as if its image were JPEG 2000, which DCMTK cannot decode: the fragment is not
// decoded before someone asks for the pixels.
void claimJpeg2000(const QString& file)
{
    DcmFileFormat format;
    ASSERT_TRUE(format.loadFile(QFile::encodeName(file).constData()).good());
    DcmDataset& dataset = *format.getDataset();
    auto sequence = std::make_unique<DcmPixelSequence>(DCM_PixelSequenceTag);
    sequence->insert(new DcmPixelItem(DCM_PixelItemTag));   // the empty offset table
    auto fragment = std::make_unique<DcmPixelItem>(DCM_PixelItemTag);
    // A short fragment that is stored but never decoded here.
    const Uint8 codestream[] = {0xff, 0x4f, 0xff, 0x51, 0x00, 0x00, 0xff, 0xd9};
    ASSERT_TRUE(fragment->putUint8Array(codestream, sizeof codestream).good());
    sequence->insert(fragment.release());
    auto pixels = std::make_unique<DcmPixelData>(DCM_PixelData);
    // The pixel data takes over the sequence, hence the release.
    pixels->putOriginalRepresentation(EXS_JPEG2000LosslessOnly, nullptr, sequence.release());
    // OFTrue replaces the pixel data already in the dataset.
    ASSERT_TRUE(dataset.insert(pixels.release(), OFTrue).good());
    ASSERT_TRUE(format.saveFile(QFile::encodeName(file).constData(), EXS_JPEG2000LosslessOnly).good());
}

// Only the permission bits, without the file type; a failed lstat is reported with the path.
mode_t permissions(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status.st_mode & 07777;
}

// Converted copies go to the temporary folder, which each test points into its own home.
class DicomConverterWrapperTest : public ::testing::Test {
protected:
    TestHome home;
    QString temporaryFolder = home.filePath(QStringLiteral("tmp"));
    // Read when the fixture is built, before SetUp changes it.
    QByteArray savedTmpDir = qgetenv("TMPDIR");

    void SetUp() override
    {
        QDir().mkpath(temporaryFolder);
        // The converter writes under TMPDIR, so each test's copies land in its own tmp folder.
        qputenv("TMPDIR", QFile::encodeName(temporaryFolder));
    }
    void TearDown() override
    {
        // A TMPDIR that was set but empty ends unset rather than restored.
        if (savedTmpDir.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmpDir);
    }

    QString path(const QString& name) const { return home.filePath(name); }

    QStringList filesInTemporaryFolder() const
    {
        QStringList files;
        // Hidden files and subfolders count, so any leftover shows.
        QDirIterator it(temporaryFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

    // A copy made with a DCMTK tool, e.g. to have a source in another encoding.
    QString recoded(const QString& source, const QString& program, const QStringList& options)
    {
        // The copy lies next to the source, named after the tool, e.g. source-8.dcm.dcmcrle.
        const QString target = source + QStringLiteral(".") + program;
        runTool(program, QStringList(options) << source << target);
        return target;
    }

    // The converted copy is a private JPEG-LS lossless file of the same instance with the same pixels.
    void expectLosslessCopy(const QString& source, const QString& converted)
    {
        const QString sopInstanceUid = dumped(source, "0008,0018");
        EXPECT_NE(converted, source);
        const QFileInfo info(converted);
        ASSERT_TRUE(info.isFile()) << converted.toStdString();
        // Dropping the last component of the copy's folder must give the temporary folder, so the
        // copy sits in a direct subfolder of it.
        EXPECT_EQ(info.absoluteDir().absolutePath().section(u'/', 0, -2), QDir(temporaryFolder).absolutePath());
        // Only the owner may read and write the copy, and only the owner may enter its folder.
        EXPECT_EQ(permissions(converted), mode_t(0600));
        EXPECT_EQ(permissions(info.absolutePath()), mode_t(0700));

        EXPECT_EQ(dumped(converted, "0002,0010"), QLatin1StringView(jpegLsLossless));
        EXPECT_EQ(dumped(converted, "0008,0018"), sopInstanceUid);
        // The meta header's instance UID must match the dataset's.
        EXPECT_EQ(dumped(converted, "0002,0003"), sopInstanceUid);
        EXPECT_EQ(dumped(converted, "0010,0010"), dumped(source, "0010,0010"));

        const QByteArray original = decodedPixels(source);
        ASSERT_GT(original.size(), 16);
        EXPECT_TRUE(decodedPixels(converted) == original) << "pixels differ after decoding here";
        // And a decoder outside this process agrees.
        const QString decodedByTool = converted + QStringLiteral(".decoded");
        runTool(QStringLiteral("dcmdjpls"), {converted, decodedByTool});
        // dcmdjpls writes explicit little endian.
        EXPECT_EQ(dumped(decodedByTool, "0002,0010"), QStringLiteral("1.2.840.10008.1.2.1"));
        EXPECT_TRUE(decodedPixels(decodedByTool) == original) << "pixels differ after decoding by dcmdjpls";
        QFile::remove(decodedByTool);
    }
};

} // namespace

TEST_F(DicomConverterWrapperTest, WritesALosslessCopyOfEveryKindOfImage)
{
    DicomFixture multiFrameColour = DicomFixture::rgb8();
    multiFrameColour.frames = 3;
    DicomFixture bareDataset = DicomFixture::grey16();
    // A dataset written without a meta header.
    bareDataset.withMetaHeader = false;
    DicomFixture large = DicomFixture::grey16();
    large.rows = 300;
    // 257 columns give an odd size.
    large.columns = 257;

    const struct {
        const char* name;
        DicomFixture fixture;
        const char* recodeWith;   // a DCMTK tool that re-encodes the source first, or none
        QStringList options;
        std::optional<bool> fullRangeSigned = std::nullopt;   // noise over all 16 bits, signed or not
    } cases[] = {
        {"grey 16-bit", DicomFixture::grey16(), nullptr, {}},
        {"unsigned 16 bits stored", DicomFixture::grey16(), nullptr, {}, false},
        {"signed 16 bits stored", large, nullptr, {}, true},
        {"grey, odd size", large, nullptr, {}},
        {"RGB 8-bit", DicomFixture::rgb8(), nullptr, {}},
        {"grey multi-frame", DicomFixture::multiFrame(4), nullptr, {}},
        {"RGB multi-frame", multiFrameColour, nullptr, {}},
        {"bare dataset", bareDataset, nullptr, {}},
        {"RLE source", DicomFixture::multiFrame(2), "dcmcrle", {}},
        {"lossless JPEG source", DicomFixture::grey16(), "dcmcjpeg", {QStringLiteral("+e1")}},
        {"baseline JPEG source", DicomFixture::rgb8(), "dcmcjpeg", {QStringLiteral("+eb")}},
    };
    int index = 0;
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        QString source = path(QStringLiteral("source-%1.dcm").arg(index++));
        // writeTo returns the SOP instance UID it wrote.
        const QString sopInstanceUid = c.fixture.writeTo(source);
        if (c.fullRangeSigned)
            useFullRangeNoise(source, 16, *c.fullRangeSigned);
        if (c.recodeWith) {
            source = recoded(source, QLatin1StringView(c.recodeWith), c.options);
            // The tool must really have changed the encoding away from explicit little endian.
            ASSERT_NE(dumped(source, "0002,0010"), QStringLiteral("1.2.840.10008.1.2.1"));
        }
        const QByteArray sourceBytes = contents(source);

        // Pre-filled so that a successful conversion is seen clearing it.
        std::optional<QString> error = QStringLiteral("left over");
        const std::optional<QString> converted = DicomConverterWrapper::convertToJPEGLossless(source, &error);
        ASSERT_TRUE(converted) << error.value_or(QString()).toStdString();
        EXPECT_EQ(error, std::nullopt);
        expectLosslessCopy(source, *converted);
        if (!c.recodeWith) {   // a lossy re-encoding by the tool gave the source a new UID
            EXPECT_EQ(dumped(*converted, "0008,0018"), sopInstanceUid);
        }

        // Converting must leave the source's bytes as they were.
        EXPECT_TRUE(contents(source) == sourceBytes) << "the source file was changed";
        QFile::remove(*converted);
    }
    // With each copy removed, the converter left no other file behind.
    EXPECT_EQ(filesInTemporaryFolder(), QStringList());
}

// Noise over the whole bit depth makes frames that JPEG-LS compresses to more than their raw size,
// where an encoder that writes past or into freed memory shows. The fault is silent in most runs,
// so valgrind watches the gateway's own reading and conversion in a process of its own (which
// registers the codecs as the gateway does), and every copy must then decode to the same pixels.
TEST_F(DicomConverterWrapperTest, ConvertsFullRangeNoiseWithinItsMemory)
{
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    // Looked up on PATH; without it the test fails instead of being skipped.
    ASSERT_FALSE(valgrind.isEmpty()) << "valgrind is missing (scripts/install-deps.sh installs it)";

    const struct {
        const char* name;
        DicomFixture fixture;
        Uint16 bitsStored;
        bool signedPixels;
    } kinds[] = {
        {"grey 8 bits", DicomFixture::grey16(), 8, false},
        {"grey 12 bits", DicomFixture::grey16(), 12, false},
        {"grey 12 bits signed", DicomFixture::grey16(), 12, true},
        {"grey 16 bits", DicomFixture::grey16(), 16, false},
        {"grey 16 bits signed", DicomFixture::grey16(), 16, true},
        {"RGB 8 bits", DicomFixture::rgb8(), 8, false},
        {"grey 16 bits, 3 frames", DicomFixture::multiFrame(3), 16, false},
    };
    const struct {
        int rows;
        int columns;
    } sizes[] = {{1, 999}, {5, 7}, {64, 64}, {300, 257}};

    // 7 kinds × 4 sizes = 28 sources, converted in the probe and then again here.
    QStringList sources;
    for (const auto& kind : kinds) {
        for (const auto& size : sizes) {
            DicomFixture fixture = kind.fixture;
            fixture.rows = size.rows;
            fixture.columns = size.columns;
            const QString source = path(QStringLiteral("noise-%1.dcm").arg(sources.size()));
            fixture.writeTo(source);
            useFullRangeNoise(source, kind.bitsStored, kind.signedPixels);
            sources << source;
        }
    }

    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    // --error-exitcode=99 makes any memory error fail the probe; output and errors are merged so
    // they can be shown together.
    probe.start(valgrind, QStringList{QStringLiteral("-q"), QStringLiteral("--error-exitcode=99"),
                                      QStringLiteral(DICOM_READ_PROBE)} + sources);
    ASSERT_TRUE(probe.waitForFinished(600000));
    const QByteArray output = probe.readAll();
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0) << output.toStdString();
    // The probe prints one line per file it converted and opened.
    EXPECT_EQ(output.count("opened converted\n"), sources.size()) << output.toStdString();

    // The same loop order as above, so index walks the sources in step.
    int index = 0;
    for (const auto& kind : kinds) {
        for (const auto& size : sizes) {
            SCOPED_TRACE(testing::Message() << kind.name << ", " << size.rows << " x " << size.columns);
            const QString& source = sources[index++];
            std::optional<QString> error;
            const std::optional<QString> converted = DicomConverterWrapper::convertToJPEGLossless(source, &error);
            ASSERT_TRUE(converted) << error.value_or(QString()).toStdString();
            expectLosslessCopy(source, *converted);
            QFile::remove(*converted);
        }
    }
    EXPECT_EQ(filesInTemporaryFolder(), QStringList());
}

TEST_F(DicomConverterWrapperTest, AJpegLsLosslessFileIsItsOwnResult)
{
    const QString source = path(QStringLiteral("already.dcm"));
    DicomFixture::compressed().writeTo(source);
    std::optional<QString> error;
    // A file already in the target encoding is returned as it is and nothing is written.
    EXPECT_EQ(DicomConverterWrapper::convertToJPEGLossless(source, &error), source);
    EXPECT_EQ(error, std::nullopt);
    EXPECT_EQ(filesInTemporaryFolder(), QStringList());
}

TEST_F(DicomConverterWrapperTest, WhatCannotBeConvertedGivesNoPathAndAReason)
{
    const QString whole = path(QStringLiteral("whole.dcm"));
    DicomFixture::grey16().writeTo(whole);
    // The last 20 bytes are cut off.
    const QString truncated = home.writeFile(QStringLiteral("truncated.dcm"), contents(whole).chopped(20));
    const QString text = home.writeFile(QStringLiteral("notes.txt"), "This is not a DICOM file.\n");
    const QString report = path(QStringLiteral("report.dcm"));
    DicomFixture::structuredReport().writeTo(report);
    const QString pdf = path(QStringLiteral("document.dcm"));
    DicomFixture::encapsulatedPdf().writeTo(pdf);
    const QString jpeg2000 = path(QStringLiteral("jpeg2000.dcm"));
    DicomFixture::grey16().writeTo(jpeg2000);
    claimJpeg2000(jpeg2000);
    // The rewrite must have changed the transfer syntax.
    ASSERT_EQ(dumped(jpeg2000, "0002,0010"), QStringLiteral("1.2.840.10008.1.2.4.90"));

    const struct {
        const char* name;
        QString file;
        const char* reason;
    } cases[] = {
        {"structured report", report, "The DICOM file holds no image to compress."},
        {"encapsulated PDF", pdf, "The DICOM file holds no image to compress."},
        {"JPEG 2000 image", jpeg2000, "The DICOM image is encoded in a form that cannot be decoded."},
        {"text", text, "The file"},
        {"truncated", truncated, "The DICOM file is incomplete."},
        {"missing", path(QStringLiteral("missing.dcm")), "The file does not exist."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<QString> error;
        EXPECT_EQ(DicomConverterWrapper::convertToJPEGLossless(c.file, &error), std::nullopt);
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->startsWith(QLatin1StringView(c.reason))) << error->toStdString();
        // Without a place for the error, a failure still gives no path.
        EXPECT_EQ(DicomConverterWrapper::convertToJPEGLossless(c.file), std::nullopt);   // no error wanted
    }
    EXPECT_EQ(filesInTemporaryFolder(), QStringList());
}

TEST_F(DicomConverterWrapperTest, AFolderThatCannotBeMadeIsAFailedConversion)
{
    const QString source = path(QStringLiteral("image.dcm"));
    DicomFixture::grey16().writeTo(source);
    // TMPDIR points below folders that do not exist, so the copy has nowhere to go.
    qputenv("TMPDIR", QFile::encodeName(path(QStringLiteral("no/such/folder"))));
    std::optional<QString> error;
    EXPECT_EQ(DicomConverterWrapper::convertToJPEGLossless(source, &error), std::nullopt);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->startsWith(QStringLiteral("The compressed copy could not be written."))) << error->toStdString();
}

TEST_F(DicomConverterWrapperTest, ARemovedFolderIsMadeAgain)
{
    const QString source = path(QStringLiteral("image.dcm"));
    const QString sopInstanceUid = DicomFixture::grey16().writeTo(source);
    const std::optional<QString> first = DicomConverterWrapper::convertToJPEGLossless(source);
    ASSERT_TRUE(first);
    // The first copy's private folder is removed; the second conversion has to make it again.
    ASSERT_TRUE(QDir(QFileInfo(*first).absolutePath()).removeRecursively());

    const std::optional<QString> second = DicomConverterWrapper::convertToJPEGLossless(source);
    ASSERT_TRUE(second);
    expectLosslessCopy(source, *second);
    EXPECT_EQ(dumped(*second, "0008,0018"), sopInstanceUid);
    QFile::remove(*second);
}

TEST_F(DicomConverterWrapperTest, ConvertsOnSeveralThreadsAtOnce)
{
    struct Source {
        QString path;
        QByteArray pixels;
    };
    std::vector<Source> sources;
    // The compressed fixture is already JPEG-LS lossless, so it is returned as itself.
    const DicomFixture kinds[] = {DicomFixture::grey16(), DicomFixture::rgb8(), DicomFixture::multiFrame(3),
                                  DicomFixture::compressed()};
    // Kinds repeat every four files, so files 3, 7 and 11 are compressed.
    for (int i = 0; i < 12; ++i) {
        DicomFixture fixture = kinds[i % std::size(kinds)];
        fixture.rows = 64;
        fixture.columns = 48;
        const QString file = path(QStringLiteral("parallel-%1.dcm").arg(i));
        fixture.writeTo(file);
        sources.push_back({file, decodedPixels(file)});
    }

    constexpr int threadCount = 8;
    // results[t][i] belongs to file (i + t) mod 12, as each thread starts at a different file.
    std::vector<std::vector<std::optional<QString>>> results(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            // Every thread converts every file, so the same source is converted by several at once.
            for (size_t i = 0; i < sources.size(); ++i)
                results[t].push_back(
                    DicomConverterWrapper::convertToJPEGLossless(sources[(i + t) % sources.size()].path));
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    QSet<QString> outputs;
    for (int t = 0; t < threadCount; ++t) {
        for (size_t i = 0; i < sources.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "thread " << t << " file " << i);
            const Source& source = sources[(i + t) % sources.size()];
            const std::optional<QString>& converted = results[t][i];
            ASSERT_TRUE(converted);
            EXPECT_TRUE(decodedPixels(*converted) == source.pixels);
            if (*converted == source.path)
                continue;   // already JPEG-LS lossless
            EXPECT_FALSE(outputs.contains(*converted)) << "two conversions wrote one file";
            outputs.insert(*converted);
        }
    }
    // 8 threads × 9 files that needed converting = 72 distinct copies.
    EXPECT_EQ(outputs.size(), threadCount * 9);
    // A sample checked by the tools as well.
    expectLosslessCopy(sources[1].path, *results[0][1]);
    for (const QString& output : outputs)
        QFile::remove(output);
}
