// WADO-RS retrieval of one study of about 200 MB from a real peer (Orthanc with its DICOMweb plugin,
// in a private network, configured for speed as its guide to scalability recommends; its settings are
// printed): our study retrieval, which writes each instance to a file of its own as it arrives,
// against curl writing the same reply from the same endpoint to a file on the same disk, round by
// round in turn (each one process, one connection); and our peak memory while the study arrives.
// Run it through bench/wado-retrieve.
#include "BrivelAPI/api/DicomWeb/BrvStowAPI.h"
#include "BrivelAPI/api/DicomWeb/WADO/BrvWadoAPI.h"

#include "bench/PeakMemory.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/DicomFixture.h"
#include "tests/support/OrthancCloud.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int studyFiles = 400;
constexpr int batchFiles = 20;
constexpr int fileSide = 512;   // 512 x 512 x 16 bits: about 0.5 MB a file
constexpr int rounds = 5;   // the peer's speed swings from round to round: a median of five
const QString deviceId = QStringLiteral("bench-device");

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}


// Starts a new peak of the resident set.
void resetPeakMemory()
{
    if (!PeakMemory::reset())
        say(QStringLiteral("warning: the peak resident set cannot be reset"));
}

// One study stored in the peer by STOW-RS; returns its UID and the bytes of its files.
std::pair<QString, qint64> storeStudy(const QString& folder)
{
    QDir().mkpath(folder);
    DicomFixture study;
    study.rows = fileSide;
    study.columns = fileSide;
    QStringList paths;
    qint64 bytes = 0;
    for (int index = 0; index < studyFiles; ++index) {
        DicomFixture fixture = study;
        fixture.sopInstanceUid.clear();
        const QString path = QDir(folder).filePath(QStringLiteral("%1.dcm").arg(index));
        fixture.writeTo(path);
        study.studyInstanceUid = fixture.studyInstanceUid;
        study.seriesInstanceUid = fixture.seriesInstanceUid;
        paths << path;
        bytes += QFileInfo(path).size();
    }
    for (qsizetype start = 0; start < paths.size(); start += batchFiles)
        awaitTask(BrvStowAPI::upload(paths.mid(start, batchFiles), deviceId), std::chrono::minutes(5));
    return {study.studyInstanceUid, bytes};
}

// Our retrieval into a new folder: seconds, and the instances it wrote (removed after).
std::pair<double, qsizetype> retrieveOurs(const QString& studyUid, const QString& folder)
{
    QDir().mkpath(folder);
    QElapsedTimer clock;
    clock.start();
    const QStringList instances =
        awaitTask(BrvWadoAPI::bulkDownloadToFolder(studyUid, std::nullopt, std::nullopt, std::nullopt, deviceId, folder),
                  std::chrono::minutes(5));
    const double seconds = clock.elapsed() / 1000.0;
    QDir(folder).removeRecursively();
    return {seconds, instances.size()};
}

// curl writing the same reply into a file beside: seconds (the file removed after).
double retrieveCurl(const QUrl& url, const QString& authorizationFile, const QString& file)
{
    QElapsedTimer clock;
    clock.start();
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-sS"), QStringLiteral("-o"), file, QStringLiteral("-w"),
                QStringLiteral("%{http_code}"), QStringLiteral("-H"),
                QStringLiteral("Accept: multipart/related; type=\"application/dicom\""),
                // The secret stays out of the command line.
                QStringLiteral("-H"), QLatin1Char('@') + authorizationFile, QStringLiteral("-H"),
                QStringLiteral("DeviceId: ") + deviceId, url.toString()});
    if (!curl.waitForFinished(300000) || curl.readAllStandardOutput() != "200")
        qFatal("curl failed: %s", curl.readAllStandardError().constData());
    const double seconds = clock.elapsed() / 1000.0;
    QFile::remove(file);
    return seconds;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    OrthancCloud cloud;

    say(QStringLiteral("storing a study of %1 files of %2 KB").arg(studyFiles).arg(fileSide * fileSide * 2 / 1024));
    const auto [studyUid, studyBytes] = storeStudy(cloud.home.filePath(QStringLiteral("study")));
    const double studyMegabytes = studyBytes / (1024.0 * 1024.0);
    const QUrl url(cloud.orthanc.dicomWebRoot().toString() + QStringLiteral("studies/") + studyUid);

    say(QStringLiteral("peer: Orthanc %1").arg(cloud.orthanc.settingsText()));
    const QString oursFolder = cloud.home.filePath(QStringLiteral("retrieved"));
    const QString curlFile = cloud.home.filePath(QStringLiteral("retrieved-by-curl.multipart"));

    // Memory: one retrieval of the whole study, from a fresh peak.
    resetPeakMemory();
    const qint64 before = PeakMemory::statusKilobytes("VmRSS:");
    const auto [firstSeconds, instances] = retrieveOurs(studyUid, oursFolder);
    const qint64 peak = PeakMemory::statusKilobytes("VmHWM:");
    if (instances != studyFiles)
        qFatal("the peer gave %lld of %d instances", static_cast<long long>(instances), studyFiles);
    const double grownMegabytes = (peak - before) / 1024.0;
    say(QStringLiteral("  resident before %1 MB, peak %2 MB (first retrieval %3 s)")
            .arg(before / 1024.0, 0, 'f', 1)
            .arg(peak / 1024.0, 0, 'f', 1)
            .arg(firstSeconds, 0, 'f', 2));

    // Speed: ours and curl round by round, each first every other round; both write to the same disk.
    std::vector<double> oursSeconds;
    std::vector<double> curlSeconds;
    for (int round = 0; round < rounds; ++round) {
        double ours = 0;
        double curl = 0;
        if (round % 2 == 0) {
            ours = retrieveOurs(studyUid, oursFolder).first;
            curl = retrieveCurl(url, cloud.authorizationHeaderFile, curlFile);
        } else {
            curl = retrieveCurl(url, cloud.authorizationHeaderFile, curlFile);
            ours = retrieveOurs(studyUid, oursFolder).first;
        }
        say(QStringLiteral("round %1: ours %2 MB/s, curl %3 MB/s")
                .arg(round + 1)
                .arg(studyMegabytes / ours, 0, 'f', 1)
                .arg(studyMegabytes / curl, 0, 'f', 1));
        oursSeconds.push_back(ours);
        curlSeconds.push_back(curl);
    }
    const double oursRate = studyMegabytes / median(oursSeconds);
    const double curlRate = studyMegabytes / median(curlSeconds);

    say(QStringLiteral("medians of %1 rounds; each side one process on one connection, writing to files").arg(rounds));
    say(QStringLiteral("study_mb=%1").arg(studyMegabytes, 0, 'f', 1));
    say(QStringLiteral("peak_rss_mb=%1").arg(peak / 1024.0, 0, 'f', 1));
    say(QStringLiteral("peak_growth_mb=%1").arg(grownMegabytes, 0, 'f', 1));
    say(QStringLiteral("peak_growth_vs_study=%1").arg(grownMegabytes / studyMegabytes, 0, 'f', 3));
    say(QStringLiteral("ours_mb_per_s=%1").arg(oursRate, 0, 'f', 1));
    say(QStringLiteral("curl_mb_per_s=%1").arg(curlRate, 0, 'f', 1));
    say(QStringLiteral("wado_vs_curl_ratio=%1").arg(oursRate / curlRate, 0, 'f', 3));
    return 0;
}
