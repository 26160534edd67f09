// STOW-RS uploads to a real peer (Orthanc with its DICOMweb plugin, in a private network, configured
// for speed as its guide to scalability recommends; its settings are printed): files per
// second and processor time per MB of our batch upload against curl posting the same multipart bodies
// (with the body's digest taken by openssl, as a client that sends it must), and the peak memory of
// our client for one batch of 200 MB against one of 20 MB. Run it through bench/stow-upload.
#include "BrivelAPI/api/DicomWeb/BrvStowAPI.h"
#include "BrivelAPI/api/DicomWeb/BrvStowInstanceOutcomes.h"
#include "BrivelAPI/api/DicomWeb/BrvStowMultipartBody.h"

#include "bench/PeakMemory.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/DicomFixture.h"
#include "tests/support/OrthancCloud.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <sys/resource.h>

#include <cstdio>

namespace {

constexpr int speedFiles = 200;
constexpr int speedBatch = 20;
constexpr int speedRounds = 3;
constexpr int fileSide = 512;   // 512 x 512 x 16 bits: about 0.5 MB a file
const QString deviceId = QStringLiteral("bench-device");

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Files of one new study, written to folder.
QStringList writeFiles(const QString& folder, int count)
{
    QDir().mkpath(folder);
    DicomFixture study;
    study.rows = fileSide;
    study.columns = fileSide;
    QStringList paths;
    for (int index = 0; index < count; ++index) {
        DicomFixture fixture = study;
        fixture.sopInstanceUid.clear();
        const QString path = QDir(folder).filePath(QStringLiteral("%1.dcm").arg(index));
        fixture.writeTo(path);
        study.studyInstanceUid = fixture.studyInstanceUid;   // the rest join the first file's study
        study.seriesInstanceUid = fixture.seriesInstanceUid;
        paths << path;
    }
    return paths;
}

QList<QStringList> batches(const QStringList& files, int size)
{
    QList<QStringList> result;
    for (qsizetype start = 0; start < files.size(); start += size)
        result << files.mid(start, size);
    return result;
}

// Processor time, user and system, of this process (who: RUSAGE_SELF) or of its waited-for children
// (RUSAGE_CHILDREN), in seconds.
double processorSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Wall and processor seconds of some work.
struct Cost {
    double seconds = 0;
    double processorSeconds = 0;
    Cost& operator+=(const Cost& other)
    {
        seconds += other.seconds;
        processorSeconds += other.processorSeconds;
        return *this;
    }
};

// Starts a new peak of the resident set.
void resetPeakMemory()
{
    if (!PeakMemory::reset())
        say(QStringLiteral("warning: the peak resident set cannot be reset"));
}

// Our client, one batch after another: all the processor time of this process meanwhile is its.
Cost uploadOurs(const QList<QStringList>& work)
{
    const double processorBefore = processorSeconds(RUSAGE_SELF);
    QElapsedTimer clock;
    clock.start();
    for (const QStringList& batch : work) {
        const QJsonObject reply = awaitTask(BrvStowAPI::upload(batch, deviceId), std::chrono::minutes(5));
        const BrvStowInstanceOutcomes outcomes = BrvStowInstanceOutcomes::ofSuccessReply(reply);
        if (outcomes.storedSopInstanceUids.size() != batch.size())
            qFatal("the peer stored %lld of %lld files", static_cast<long long>(outcomes.storedSopInstanceUids.size()),
                   static_cast<long long>(batch.size()));
    }
    return {clock.elapsed() / 1000.0, processorSeconds(RUSAGE_SELF) - processorBefore};
}

struct CurlBatch {
    QString body;
    QByteArray boundary;
};

// The same multipart bodies, written once before the clock runs.
QList<CurlBatch> curlBodies(const QList<QStringList>& work, const QString& folder)
{
    QList<CurlBatch> result;
    for (const QStringList& batch : work) {
        CurlBatch prepared{QDir(folder).filePath(QStringLiteral("body-%1.bin").arg(result.size())),
                           BrvStowAPI::makeBoundary()};
        const std::unique_ptr<BrvStowMultipartBody> body = BrvStowMultipartBody::open(batch, prepared.boundary);
        QFile out(prepared.body);
        if (!out.open(QIODevice::WriteOnly) || out.write(body->readAll()) != body->size())
            qFatal("cannot write a curl body");
        result << prepared;
    }
    return result;
}

// The bodies' digests as a client that sends them takes them: a pass over each body of its own,
// with the same library (and processor instructions) as ours.
QStringList sha256Digests(const QList<CurlBatch>& work)
{
    QStringList arguments{QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-r")};
    for (const CurlBatch& batch : work)
        arguments << batch.body;
    QProcess hash;
    hash.start(QStringLiteral("openssl"), arguments);
    if (!hash.waitForFinished(300000) || hash.exitCode() != 0)
        qFatal("openssl dgst failed: %s", hash.readAllStandardError().constData());
    QStringList digests;
    for (const QByteArray& line : hash.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty())
            digests << QString::fromLatin1(line.left(64));
    }
    if (digests.size() != work.size())
        qFatal("openssl dgst gave %lld digests", static_cast<long long>(digests.size()));
    return digests;
}

// One curl for all the batches, one request after another on its connection, with the digests it
// sends taken first: two processes per round, so that their start-up counts little. Their
// processor time is that of this process's children (Orthanc, never waited for meanwhile, is not
// counted).
Cost uploadCurl(const QList<CurlBatch>& work, const QUrl& url, const QString& authorizationFile)
{
    const double processorBefore = processorSeconds(RUSAGE_CHILDREN);
    QElapsedTimer clock;
    clock.start();
    const QStringList digests = sha256Digests(work);
    QStringList arguments;
    for (qsizetype index = 0; index < work.size(); ++index) {
        if (index > 0)
            arguments << QStringLiteral("--next");
        arguments << QStringLiteral("-sS") << QStringLiteral("-o") << QStringLiteral("/dev/null")
                  << QStringLiteral("-w") << QStringLiteral("%{http_code}\n")
                  << QStringLiteral("-X") << QStringLiteral("POST")
                  << QStringLiteral("--upload-file") << work[index].body   // streamed from the file, as ours is
                  << QStringLiteral("-H")
                  << QStringLiteral("Content-Type: multipart/related; type=application/dicom; boundary=")
                         + QString::fromLatin1(work[index].boundary)
                  << QStringLiteral("-H") << QStringLiteral("Accept: application/dicom+json,application/json")
                  // The secret stays out of the command line.
                  << QStringLiteral("-H") << QLatin1Char('@') + authorizationFile
                  << QStringLiteral("-H") << QStringLiteral("DeviceId: ") + deviceId
                  << QStringLiteral("-H") << QStringLiteral("X-Content-SHA256: ") + digests[index]
                  << QStringLiteral("-H") << QStringLiteral("Expect:")   // no 100-continue round trip
                  << url.toString();
    }
    QProcess curl;
    curl.start(QStringLiteral("curl"), arguments);
    if (!curl.waitForFinished(300000) || curl.readAllStandardOutput() != QByteArray("200\n").repeated(work.size()))
        qFatal("curl failed: %s", curl.readAllStandardError().constData());
    return {clock.elapsed() / 1000.0, processorSeconds(RUSAGE_CHILDREN) - processorBefore};
}

// MB sent: the size of the multipart bodies.
double bodyMegabytes(const QList<QStringList>& work)
{
    qint64 bytes = 0;
    for (const QStringList& batch : work)
        bytes += BrvStowMultipartBody::open(batch, BrvStowAPI::makeBoundary())->size();
    return bytes / (1024.0 * 1024.0);
}

// Peak resident set while our client uploads files as one batch, in MB.
double peakMemoryOfOneBatch(const QStringList& files)
{
    resetPeakMemory();
    const qint64 before = PeakMemory::statusKilobytes("VmRSS:");
    uploadOurs({files});
    const qint64 peak = PeakMemory::statusKilobytes("VmHWM:");
    say(QStringLiteral("  resident before %1 MB, peak %2 MB").arg(before / 1024.0, 0, 'f', 1).arg(peak / 1024.0, 0, 'f', 1));
    return peak / 1024.0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    OrthancCloud cloud;
    const TestHome& home = cloud.home;
    const OrthancPeer& orthanc = cloud.orthanc;
    const QString& authorizationFile = cloud.authorizationHeaderFile;
    say(QStringLiteral("peer: Orthanc %1").arg(orthanc.settingsText()));
    say(QStringLiteral("ours: one multipart request a batch, as the upload engine sends a batch; curl the same bodies"));

    // Memory: one batch of 200 MB and one of 20 MB, each of files never sent before.
    say(QStringLiteral("writing %1 files of %2 KB").arg(440).arg(fileSide * fileSide * 2 / 1024));
    const QStringList big = writeFiles(home.filePath(QStringLiteral("big")), 400);
    const QStringList small = writeFiles(home.filePath(QStringLiteral("small")), 40);
    say(QStringLiteral("one batch of 20 MB (40 files):"));
    const double smallPeak = peakMemoryOfOneBatch(small);
    say(QStringLiteral("one batch of 200 MB (400 files):"));
    const double bigPeak = peakMemoryOfOneBatch(big);

    // Speed: the same number of files in batches, ours and curl round by round in turn; each on
    // files the peer has not seen.
    Cost oursTotal;
    Cost curlTotal;
    double megabytes = 0;
    const QUrl studies(orthanc.dicomWebRoot().toString() + QStringLiteral("studies"));
    for (int round = 0; round < speedRounds; ++round) {
        const QList<QStringList> oursWork =
            batches(writeFiles(home.filePath(QStringLiteral("ours-%1").arg(round)), speedFiles), speedBatch);
        const QString curlFolder = home.filePath(QStringLiteral("curl-%1").arg(round));
        const QList<CurlBatch> curlWork = curlBodies(batches(writeFiles(curlFolder, speedFiles), speedBatch), curlFolder);
        megabytes += bodyMegabytes(oursWork);
        // Each goes first every other round, so that both meet the same load on this computer and the peer.
        Cost ours;
        Cost curl;
        if (round % 2 == 0) {
            ours = uploadOurs(oursWork);
            curl = uploadCurl(curlWork, studies, authorizationFile);
        } else {
            curl = uploadCurl(curlWork, studies, authorizationFile);
            ours = uploadOurs(oursWork);
        }
        say(QStringLiteral("round %1: ours %2 files/s, curl %3 files/s")
                .arg(round + 1)
                .arg(speedFiles / ours.seconds, 0, 'f', 1)
                .arg(speedFiles / curl.seconds, 0, 'f', 1));
        oursTotal += ours;
        curlTotal += curl;
    }
    const double oursRate = speedRounds * speedFiles / oursTotal.seconds;
    const double curlRate = speedRounds * speedFiles / curlTotal.seconds;
    const double oursProcessor = oursTotal.processorSeconds * 1000 / megabytes;
    const double curlProcessor = curlTotal.processorSeconds * 1000 / megabytes;

    say(QStringLiteral("peak_rss_20mb_batch_mb=%1").arg(smallPeak, 0, 'f', 1));
    say(QStringLiteral("peak_rss_200mb_batch_mb=%1").arg(bigPeak, 0, 'f', 1));
    say(QStringLiteral("ours_files_per_s=%1").arg(oursRate, 0, 'f', 1));
    say(QStringLiteral("curl_files_per_s=%1").arg(curlRate, 0, 'f', 1));
    say(QStringLiteral("ours_cpu_ms_per_mb=%1").arg(oursProcessor, 0, 'f', 2));
    say(QStringLiteral("curl_cpu_ms_per_mb=%1").arg(curlProcessor, 0, 'f', 2));
    say(QStringLiteral("stow_vs_curl_ratio=%1").arg(oursRate / curlRate, 0, 'f', 3));
    say(QStringLiteral("stow_cpu_per_mb_vs_curl=%1").arg(oursProcessor / curlProcessor, 0, 'f', 3));
    return 0;
}
