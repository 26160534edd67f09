// Our in-process JPEG-LS lossless conversion against DCMTK's dcmcjpls on 200 CT-like 512 x 512 slices
// (12 bits stored in 16), in one run. The figure compares like with like: each side on one core (one
// thread; one process), converting the same 200 slices held as the frames of one file, so that
// dcmcjpls's start-up (measured and printed) is a small part of its time. Also shown: the slices as
// 200 files on 1, 2 and 4 threads, against dcmcjpls as one process per file, which pays its start-up
// for every file. Every converted file must decode to exactly the source's pixels. Run it through
// bench/jpegls.
#include "KorDCMCore/DicomConverterWrapper.h"
#include "tests/support/DicomFixture.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcxfer.h"
#include "dcmtk/dcmjpls/djdecode.h"
#include "dcmtk/oflog/oflog.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <random>
#include <vector>

namespace {

constexpr int imageCount = 200;
constexpr int side = 512;
constexpr int rounds = 3;
constexpr int dcmdjplsSample = 10;   // converted files also checked through DCMTK's own decoder tool
constexpr int huOffset = 1024;       // stored value = Hounsfield units + 1024 (rescale intercept -1024)
constexpr int storedMax = 4095;      // 12 bits stored
const QList<int> threadCounts = {1, 2, 4};
constexpr int gatewayThreads = 2;    // the gateway's default number of uploads at once; the figure set against dcmcjpls

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

[[noreturn]] void fail(const QString& line)
{
    std::fprintf(stderr, "jpegls: %s\n", qPrintable(line));
    std::exit(1);
}

// One slice through a chest-like body: soft-edged structures in Hounsfield units on a float canvas,
// then CT-like noise. Structures move and change size with the slice index, so no two files match.
class CtSlice {
public:
    explicit CtSlice(int index) : m_rng(static_cast<std::mt19937::result_type>(1000 + index)), m_z(index / double(imageCount)) {}

    std::vector<Uint16> pixels()
    {
        m_hu.assign(static_cast<size_t>(side) * side, -1000.0f);   // air inside the field of view
        const double wave = std::sin(m_z * 6.0);
        ellipse(256, 262, 205 + 6 * wave, 150 + 4 * wave, -100);   // subcutaneous fat
        ellipse(256, 262, 190 + 6 * wave, 136 + 4 * wave, 45);     // muscle wall
        ellipse(256, 258, 170 + 5 * wave, 115 + 3 * wave, 30);     // mediastinum and soft tissue
        for (const int sign : {-1, 1}) {
            const double lungGrowth = 0.75 + 0.25 * std::sin(m_z * 3.1);
            ellipse(256 + sign * 88, 245, 62 * lungGrowth, 92 * lungGrowth, -850);
            vessels(256 + sign * 88, 245, 55 * lungGrowth, 85 * lungGrowth);
        }
        ellipse(275 + 6 * wave, 240, 58, 48, 45);                  // heart
        ellipse(268 + 6 * wave, 236, 22, 18, 160);                 // contrast in a chamber
        ellipse(290, 325, 14, 14, 180);                            // descending aorta
        ribs();
        ellipse(256, 352, 24, 21, 900);                            // vertebral body: cortex
        ellipse(256, 352, 19, 16, 260);                            //   and cancellous bone
        ellipse(256, 384, 9, 10, 20);                              // spinal canal
        rectangle(80, 430, 432, 440, 250);                         // patient table
        texture();
        return quantize();
    }

private:
    // Paints value into an ellipse whose edge is smoothed over about one and a half pixels.
    void ellipse(double cx, double cy, double a, double b, float value)
    {
        const int x0 = std::max(0, int(cx - a - 3)), x1 = std::min(side - 1, int(cx + a + 3));
        const int y0 = std::max(0, int(cy - b - 3)), y1 = std::min(side - 1, int(cy + b + 3));
        const double scale = std::min(a, b);
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const double dx = (x - cx) / a, dy = (y - cy) / b;
                const double distance = (std::sqrt(dx * dx + dy * dy) - 1.0) * scale;
                const double cover = std::clamp(0.5 - distance / 1.5, 0.0, 1.0);
                float& hu = m_hu[static_cast<size_t>(y) * side + x];
                hu = static_cast<float>(hu + (value - hu) * cover);
            }
        }
    }

    void rectangle(int x0, int y0, int x1, int y1, float value)
    {
        for (int y = y0; y <= y1; ++y)
            std::fill_n(m_hu.begin() + static_cast<ptrdiff_t>(y) * side + x0, x1 - x0 + 1, value);
    }

    // Small vessels and bronchi scattered through a lung.
    void vessels(double cx, double cy, double a, double b)
    {
        std::uniform_real_distribution<double> unit(-1.0, 1.0), radius(1.2, 4.0);
        for (int i = 0; i < 40; ++i) {
            double x = 0, y = 0;
            do {
                x = unit(m_rng);
                y = unit(m_rng);
            } while (x * x + y * y > 0.8);
            const double r = radius(m_rng);
            ellipse(cx + x * a, cy + y * b, r, r, i % 5 == 0 ? -950 : 40);
        }
    }

    void ribs()
    {
        for (int i = 0; i < 14; ++i) {
            const double angle = M_PI * (0.1 + 0.8 * (i % 7) / 6.0) * (i < 7 ? 1 : -1) + M_PI / 2 + m_z * 0.3;
            const double x = 256 + 178 * std::cos(angle), y = 262 + 124 * std::sin(angle);
            ellipse(x, y, 9, 6, 700);
            ellipse(x, y, 5, 3, 200);
        }
    }

    // Soft tissue texture and quantum noise, then the circular field of view.
    void texture()
    {
        std::normal_distribution<float> noise(0.0f, 14.0f);
        const double phase = m_z * 5.0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                float& hu = m_hu[static_cast<size_t>(y) * side + x];
                if (hu > -200 && hu < 200)
                    hu += static_cast<float>(6 * std::sin(x / 23.0 + phase) * std::cos(y / 31.0 - phase));
                hu += noise(m_rng);
                const double dx = x - 255.5, dy = y - 255.5;
                if (dx * dx + dy * dy > 255.0 * 255.0)
                    hu = -huOffset;   // outside the reconstructed circle: stored as 0
            }
        }
    }

    std::vector<Uint16> quantize() const
    {
        std::vector<Uint16> stored(m_hu.size());
        std::transform(m_hu.begin(), m_hu.end(), stored.begin(), [](float hu) {
            return static_cast<Uint16>(std::clamp(static_cast<int>(std::lround(hu)) + huOffset, 0, storedMax));
        });
        return stored;
    }

    std::mt19937 m_rng;
    double m_z;
    std::vector<float> m_hu;
};

void check(const OFCondition& condition, const QString& what)
{
    if (condition.bad())
        fail(what + QStringLiteral(": ") + QString::fromLatin1(condition.text()));
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// The source files: one CT series, the fixture's pixels replaced by a slice each.
QStringList writeSources(const QString& folder)
{
    DicomFixture series;
    series.rows = side;
    series.columns = side;
    series.modality = QStringLiteral("CT");
    series.sopClassUid = QStringLiteral("1.2.840.10008.5.1.4.1.1.2");   // CT image storage
    QStringList paths;
    for (int index = 0; index < imageCount; ++index) {
        DicomFixture fixture = series;
        const QString path = QDir(folder).filePath(QStringLiteral("ct-%1.dcm").arg(index, 3, 10, QLatin1Char('0')));
        fixture.writeTo(path);
        series.studyInstanceUid = fixture.studyInstanceUid;
        series.seriesInstanceUid = fixture.seriesInstanceUid;
        paths << path;
    }
    std::vector<int> indexes(imageCount);
    std::iota(indexes.begin(), indexes.end(), 0);
    QtConcurrent::blockingMap(indexes, [&paths](int index) {
        DcmFileFormat file;
        check(file.loadFile(encoded(paths[index]).constData()), QStringLiteral("reading a source"));
        DcmDataset& dataset = *file.getDataset();
        const std::vector<Uint16> pixels = CtSlice(index).pixels();
        check(dataset.putAndInsertUint16Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size())),
              QStringLiteral("pixel data"));
        check(dataset.putAndInsertString(DCM_RescaleIntercept, "-1024"), QStringLiteral("rescale intercept"));
        check(dataset.putAndInsertString(DCM_RescaleSlope, "1"), QStringLiteral("rescale slope"));
        check(dataset.putAndInsertString(DCM_InstanceNumber, QByteArray::number(index + 1).constData()),
              QStringLiteral("instance number"));
        check(file.saveFile(encoded(paths[index]).constData(), EXS_LittleEndianExplicit), QStringLiteral("writing a source"));
    });
    return paths;
}

// The decoded pixel values of a file, whatever its transfer syntax; none when they cannot be had.
std::optional<std::vector<Uint16>> decodedPixels(const QString& path, E_TransferSyntax* syntax = nullptr)
{
    DcmFileFormat file;
    if (file.loadFile(encoded(path).constData()).bad())
        return std::nullopt;
    DcmDataset& dataset = *file.getDataset();
    if (syntax)
        *syntax = dataset.getOriginalXfer();
    if (dataset.chooseRepresentation(EXS_LittleEndianExplicit, nullptr).bad())
        return std::nullopt;
    const Uint16* values = nullptr;
    unsigned long count = 0;
    if (dataset.findAndGetUint16Array(DCM_PixelData, values, &count).bad() || !values)
        return std::nullopt;
    return std::vector<Uint16>(values, values + count);
}

// Fails the run unless every converted file is JPEG-LS lossless with exactly its source's pixels.
void verify(const QStringList& sources, const QStringList& converted, const QString& who)
{
    std::atomic<int> bad = 0;
    std::vector<int> indexes(sources.size());
    std::iota(indexes.begin(), indexes.end(), 0);
    QtConcurrent::blockingMap(indexes, [&](int index) {
        E_TransferSyntax syntax = EXS_Unknown;
        const auto expected = decodedPixels(sources[index]);
        const auto actual = decodedPixels(converted[index], &syntax);
        if (!expected || !actual || *expected != *actual || syntax != EXS_JPEGLSLossless) {
            std::fprintf(stderr, "jpegls: %s: %s does not match its source\n", qPrintable(who),
                         qPrintable(converted[index]));
            ++bad;
        }
    });
    if (bad > 0)
        fail(QStringLiteral("%1 of %2 images converted by %3 differ from their source").arg(bad).arg(sources.size()).arg(who));
}

bool runTool(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        std::fprintf(stderr, "jpegls: %s failed: %s\n", qPrintable(program), tool.readAll().constData());
        return false;
    }
    return true;
}

// The sample decoded by DCMTK's dcmdjpls, in a process of its own, must give the source's pixels.
void verifyWithDcmdjpls(const QStringList& sources, const QStringList& converted, const QString& folder)
{
    for (int i = 0; i < dcmdjplsSample; ++i) {
        const int index = i * (imageCount / dcmdjplsSample);
        const QString decoded = QDir(folder).filePath(QStringLiteral("decoded-%1.dcm").arg(index));
        if (!runTool(QStringLiteral("dcmdjpls"), {converted[index], decoded}))
            fail(QStringLiteral("dcmdjpls could not decode %1").arg(converted[index]));
        E_TransferSyntax syntax = EXS_Unknown;
        const auto expected = decodedPixels(sources[index]);
        const auto actual = decodedPixels(decoded, &syntax);
        if (!expected || !actual || *expected != *actual || DcmXfer(syntax).isEncapsulated())
            fail(QStringLiteral("dcmdjpls decodes %1 to other pixels than its source's").arg(converted[index]));
        QFile::remove(decoded);
    }
}

qint64 totalSize(const QStringList& paths)
{
    qint64 bytes = 0;
    for (const QString& path : paths)
        bytes += QFileInfo(path).size();
    return bytes;
}

struct Timed {
    double seconds = 0;
    QStringList outputs;
};

// Our conversion on a pool of workers, one task per file, as the upload engine prepares its files.
Timed convertInProcess(const QStringList& sources, int threads)
{
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    std::vector<std::optional<QString>> outputs(sources.size());
    std::vector<std::optional<QString>> errors(sources.size());
    QElapsedTimer timer;
    timer.start();
    for (qsizetype index = 0; index < sources.size(); ++index)
        pool.start([&, index] { outputs[index] = DicomConverterWrapper::convertToJPEGLossless(sources[index], &errors[index]); });
    pool.waitForDone();
    Timed result{timer.nsecsElapsed() / 1e9, {}};
    for (qsizetype index = 0; index < sources.size(); ++index) {
        if (!outputs[index] || *outputs[index] == sources[index])
            fail(QStringLiteral("no conversion of %1: %2").arg(sources[index], errors[index].value_or(QString())));
        result.outputs << *outputs[index];
    }
    return result;
}

// dcmcjpls, lossless, one process per file, with up to processes of them running at once.
Timed convertWithDcmcjpls(const QStringList& sources, const QString& folder, int processes)
{
    Timed result;
    for (const QString& source : sources)
        result.outputs << QDir(folder).filePath(QFileInfo(source).fileName());
    QThreadPool pool;
    pool.setMaxThreadCount(processes);
    std::atomic<int> failed = 0;
    QElapsedTimer timer;
    timer.start();
    for (qsizetype index = 0; index < sources.size(); ++index) {
        pool.start([&, index] {
            if (!runTool(QStringLiteral("dcmcjpls"), {QStringLiteral("+el"), sources[index], result.outputs[index]}))
                ++failed;
        });
    }
    pool.waitForDone();
    result.seconds = timer.nsecsElapsed() / 1e9;
    if (failed > 0)
        fail(QStringLiteral("dcmcjpls could not convert %1 of the images").arg(failed));
    return result;
}

// The slices as the frames of one file, in order.
QString writeMultiFrame(const QStringList& sources, const QString& path)
{
    DcmFileFormat file;
    check(file.loadFile(encoded(sources.first()).constData()), QStringLiteral("reading a source"));
    DcmDataset& dataset = *file.getDataset();
    std::vector<Uint16> frames;
    frames.reserve(static_cast<size_t>(sources.size()) * side * side);
    for (const QString& source : sources) {
        const std::optional<std::vector<Uint16>> pixels = decodedPixels(source);
        if (!pixels)
            fail(QStringLiteral("no pixels in %1").arg(source));
        frames.insert(frames.end(), pixels->begin(), pixels->end());
    }
    check(dataset.putAndInsertUint16Array(DCM_PixelData, frames.data(), static_cast<unsigned long>(frames.size())),
          QStringLiteral("pixel data"));
    check(dataset.putAndInsertString(DCM_NumberOfFrames, QByteArray::number(sources.size()).constData()),
          QStringLiteral("number of frames"));
    check(file.saveFile(encoded(path).constData(), EXS_LittleEndianExplicit), QStringLiteral("writing the frames"));
    return path;
}

// dcmcjpls on a file of one 8 x 8 image: what one process costs before it converts anything.
double dcmcjplsStartUp(const QString& folder)
{
    DicomFixture tiny;
    tiny.rows = 8;
    tiny.columns = 8;
    const QString source = QDir(folder).filePath(QStringLiteral("tiny.dcm"));
    tiny.writeTo(source);
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        const QString output = QDir(folder).filePath(QStringLiteral("tiny-out.dcm"));
        QElapsedTimer timer;
        timer.start();
        if (!runTool(QStringLiteral("dcmcjpls"), {QStringLiteral("+el"), source, output}))
            fail(QStringLiteral("dcmcjpls could not convert a tiny file"));
        best = std::min(best, timer.nsecsElapsed() / 1e9);
        QFile::remove(output);
    }
    QFile::remove(source);
    return best;
}

void removeAll(const QStringList& paths)
{
    for (const QString& path : paths)
        QFile::remove(path);
}

QString rate(double seconds)
{
    return QString::number(imageCount / seconds, 'f', 1);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    DJLSDecoderRegistration::registerCodecs();   // for the checks; before any thread converts
    // The image toolkit says at info level, once per image, that it keeps the stored values as they are.
    OFLog::getLogger("dcmtk.dcmimgle").setLogLevel(OFLogger::WARN_LOG_LEVEL);

    QTemporaryDir work;
    if (!work.isValid())
        fail(QStringLiteral("no temporary folder"));
    QDir(work.path()).mkpath(QStringLiteral("sources"));
    QDir(work.path()).mkpath(QStringLiteral("dcmcjpls"));
    const QString toolFolder = work.filePath(QStringLiteral("dcmcjpls"));
    const QStringList sources = writeSources(work.filePath(QStringLiteral("sources")));
    const qint64 sourceBytes = totalSize(sources);
    say(QStringLiteral("%1 CT-like images of %2 x %2, 12 of 16 bits stored: %3 MB")
            .arg(imageCount).arg(side).arg(sourceBytes / 1e6, 0, 'f', 1));

    // Rounds alternate the contenders so a change in the machine's load falls on all of them; the
    // best round of each counts.
    QMap<int, double> ours, tool;
    const QList<int> toolProcesses = {1, gatewayThreads};
    qint64 oursBytes = 0, toolBytes = 0;
    const auto keepBest = [](QMap<int, double>& best, int key, double seconds) {
        best[key] = best.contains(key) ? std::min(best[key], seconds) : seconds;
    };
    for (int round = 1; round <= rounds; ++round) {
        for (const int threads : threadCounts) {
            const Timed run = convertInProcess(sources, threads);
            verify(sources, run.outputs, QStringLiteral("our conversion"));
            if (round == 1 && threads == gatewayThreads) {
                verifyWithDcmdjpls(sources, run.outputs, work.path());
                oursBytes = totalSize(run.outputs);
            }
            removeAll(run.outputs);
            keepBest(ours, threads, run.seconds);
            say(QStringLiteral("round %1: ours, %2 thread(s): %3 images/s").arg(round).arg(threads).arg(rate(run.seconds)));
        }
        for (const int processes : toolProcesses) {
            const Timed run = convertWithDcmcjpls(sources, toolFolder, processes);
            verify(sources, run.outputs, QStringLiteral("dcmcjpls"));
            toolBytes = totalSize(run.outputs);
            removeAll(run.outputs);
            keepBest(tool, processes, run.seconds);
            say(QStringLiteral("round %1: dcmcjpls, %2 process(es) at once: %3 images/s")
                    .arg(round).arg(processes).arg(rate(run.seconds)));
        }
    }

    // Like with like: one core each on the same 200 frames in one file.
    const QString frames = writeMultiFrame(sources, work.filePath(QStringLiteral("frames.dcm")));
    const double startUp = dcmcjplsStartUp(work.path());
    double oursFrames = 1e9;
    double toolFrames = 1e9;
    for (int round = 1; round <= rounds; ++round) {
        const Timed mine = convertInProcess({frames}, 1);
        verify({frames}, mine.outputs, QStringLiteral("our conversion of the frames"));
        removeAll(mine.outputs);
        const Timed theirs = convertWithDcmcjpls({frames}, toolFolder, 1);
        verify({frames}, theirs.outputs, QStringLiteral("dcmcjpls on the frames"));
        removeAll(theirs.outputs);
        oursFrames = std::min(oursFrames, mine.seconds);
        toolFrames = std::min(toolFrames, theirs.seconds);
        say(QStringLiteral("round %1: %2 frames in one file, one core each: ours %3 s, dcmcjpls %4 s")
                .arg(round).arg(imageCount).arg(mine.seconds, 0, 'f', 3).arg(theirs.seconds, 0, 'f', 3));
    }

    say(QStringLiteral("compression: ours %1:1, dcmcjpls %2:1")
            .arg(double(sourceBytes) / oursBytes, 0, 'f', 2).arg(double(sourceBytes) / toolBytes, 0, 'f', 2));
    say(QStringLiteral("every converted image decodes to its source's pixels (%1 of ours also through dcmdjpls)")
            .arg(dcmdjplsSample));
    say(QStringLiteral("best of %1 rounds, images per second:").arg(rounds));
    for (const int threads : threadCounts)
        say(QStringLiteral("  ours, %1 thread(s): %2 (%3 x dcmcjpls one at a time)")
                .arg(threads).arg(rate(ours[threads])).arg(tool[1] / ours[threads], 0, 'f', 2));
    for (const int processes : toolProcesses)
        say(QStringLiteral("  dcmcjpls, one process per file, %1 at once: %2").arg(processes).arg(rate(tool[processes])));
    say(QStringLiteral("ours on %1 threads against dcmcjpls with %1 processes at once: %2 x (its start-up in each)")
            .arg(gatewayThreads).arg(tool[gatewayThreads] / ours[gatewayThreads], 0, 'f', 2));
    say(QStringLiteral("dcmcjpls start-up, one process on an 8 x 8 file: %1 ms").arg(startUp * 1000, 0, 'f', 1));
    say(QStringLiteral("one core each (ours one thread, dcmcjpls one process), %1 frames in one file: ours %2 s, "
                       "dcmcjpls %3 s (of which start-up %4 %)")
            .arg(imageCount)
            .arg(oursFrames, 0, 'f', 3)
            .arg(toolFrames, 0, 'f', 3)
            .arg(100 * startUp / toolFrames, 0, 'f', 1));
    say(QStringLiteral("jpegls_vs_dcmcjpls_ratio=%1").arg(toolFrames / oursFrames, 0, 'f', 2));
    return 0;
}
