// The gateway from end to end: 1,000 files of about 0.5 MB sent by storescu to our listener and
// uploaded by STOW-RS to Orthanc (in a private network), timed from the first C-STORE to the last
// image recorded as synced; against DCMTK's storescp receiving the same number of files and curl
// posting them to Orthanc's STOW-RS endpoint afterwards, as two tools chained would. Ours runs twice
// a round: with the upload settings a new gateway has (one image a request, JPEG-LS on) and with
// settings tuned for speed (two batches of 20 at a time, no compression). Every side runs as its
// users would for speed: storescu, storescp and Orthanc with TCP_NODELAY=1, Orthanc configured as
// its guide to scalability recommends (its settings are printed). Run it through bench/end-to-end.
#include "BrivelGateway/Receive/StoreListenerService.h"
#include "tests/e2e/EndToEndGateway.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/OrthancCloud.h"
#include "bench/InetdStorescp.h"
#include "bench/StorescuStudy.h"
#include "bench/SyncCounter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSignalSpy>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace {

constexpr int fileCount = 1000;
constexpr int fileSide = 512;   // 512 x 512 x 16 bits: about 0.5 MB a file
constexpr int batchSize = 20;   // files per STOW request, ours and curl's
constexpr int concurrentBatches = 2;
constexpr int defaultRounds = 3;   // each in another order, so every side meets the same load and peer state
const QString deviceId = QStringLiteral("bench-device");

using Clock = std::chrono::steady_clock;

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QStringList filesIn(const QString& folder)
{
    QStringList files;
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name))
        files << QDir(folder).filePath(name);
    return files;
}

// Where the upload engine's time goes, image by image, from its transfer log: from selecting an
// image to its request (marking it, converting it), the request itself, recording its result, and
// from one image's result to the next one's selection (fetching the next images, the run's
// bookkeeping). Also counts synced images as SyncCounter does. Any thread.
class PhaseClock final : public GatewayLogging {
public:
    explicit PhaseClock(qint64 expectedImages) : counter(expectedImages) {}

    void log(const GatewayLogEvent& event) override
    {
        counter.log(event);
        const Clock::time_point now = Clock::now();
        const QString file = event.fileHash.value_or(QString());
        std::lock_guard lock(m_mutex);
        switch (event.action.value()) {
        case GatewayLogAction::uploadCandidateSelected:
            if (m_lastRecorded)
                m_between += now - *m_lastRecorded;
            m_selected.insert(file, now);
            break;
        case GatewayLogAction::uploadAttemptStarted:
            m_preparing += now - m_selected.value(file, now);
            m_started.insert(file, now);
            break;
        case GatewayLogAction::uploadAttemptSucceeded:
            m_sending += now - m_started.value(file, now);
            m_succeeded.insert(file, now);
            break;
        case GatewayLogAction::uploadResultRecorded:
            m_recording += now - m_succeeded.value(file, now);
            m_lastRecorded = now;
            ++m_recorded;
            break;
        default:
            break;
        }
    }

    // Milliseconds an image in each phase, on average.
    QString summary() const
    {
        std::lock_guard lock(m_mutex);
        const auto perImage = [this](Clock::duration total) {
            return QString::number(std::chrono::duration<double, std::milli>(total).count() / std::max<qint64>(m_recorded, 1),
                                   'f', 2);
        };
        return QStringLiteral("selected to request %1 ms, request %2 ms, result recorded %3 ms, to the next "
                              "selection %4 ms (an image, on average)")
            .arg(perImage(m_preparing), perImage(m_sending), perImage(m_recording), perImage(m_between));
    }

    SyncCounter counter;

private:
    mutable std::mutex m_mutex;
    QHash<QString, Clock::time_point> m_selected;
    QHash<QString, Clock::time_point> m_started;
    QHash<QString, Clock::time_point> m_succeeded;
    std::optional<Clock::time_point> m_lastRecorded;
    Clock::duration m_preparing{};
    Clock::duration m_sending{};
    Clock::duration m_recording{};
    Clock::duration m_between{};
    qint64 m_recorded = 0;
};

// Tuned for speed; a new gateway sends one image a request, compressed.
const EndToEndGateway::UploadSettings tunedSettings{.parallel = true, .batchEnabled = true,
                                                    .maxConcurrent = concurrentBatches, .batchSize = batchSize,
                                                    .compressToLS = false};

// Ours: the listener receives, the upload engine sends with the given settings (those of a new
// gateway when none); seconds until the last image synced.
double ours(const QString& sendFolder, const QString& gatewayFolder,
            const std::optional<EndToEndGateway::UploadSettings>& uploads, const char* name)
{
    PhaseClock phases(fileCount);
    SyncCounter& counter = phases.counter;
    EndToEndGateway gateway(gatewayFolder, phases);
    gateway.configure(0, uploads);
    gateway.store.listenerService().setBindAddress(QStringLiteral("127.0.0.1"));
    awaitTask(gateway.store.startListenerAndWait(0.2));
    const quint16 port = gateway.store.listenerService().boundPort();

    QSignalSpy finished(&gateway.store.uploadCoordinator(), &StoreUploadCoordinator::runFinished);
    QObject owner;
    const Clock::time_point start = Clock::now();
    QProcess* sender = StorescuStudy::startSending(&owner, sendFolder, EndToEndGateway::aeTitle, port);
    Clock::time_point sentAt = start;
    QObject::connect(sender, &QProcess::finished, &owner, [&sentAt] { sentAt = Clock::now(); });
    const QDeadlineTimer deadline(std::chrono::minutes(3));
    while (!counter.done()) {
        if (deadline.hasExpired())
            qFatal("ours (%s): %lld of %d images synced in time", name,
                   static_cast<long long>(gateway.images(SyncState::synced)), fileCount);
        finished.wait(1000);
    }
    const double seconds = std::chrono::duration<double>(counter.lastSyncedAt() - start).count();
    StorescuStudy::expectSent(*sender);
    say(QStringLiteral("  ours (%1): storescu done after %2 s; %3 STOW requests; %4")
            .arg(QLatin1String(name))
            .arg(std::chrono::duration<double>(sentAt - start).count(), 0, 'f', 2)
            .arg(counter.requests())
            .arg(phases.summary()));
    const qint64 synced = gateway.images(SyncState::synced);
    if (synced != fileCount)
        qFatal("ours (%s): %lld of %d images synced", name, static_cast<long long>(synced), fileCount);
    return seconds;
}

// One STOW request of curl's own making: its multipart form, sent as multipart/related, which
// Orthanc reads part by part.
void postWithCurl(const QStringList& files, const QUrl& url, const QString& authorizationFile)
{
    QStringList arguments{QStringLiteral("-sS"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
                          QStringLiteral("%{http_code}"),
                          QStringLiteral("-H"), QStringLiteral("Content-Type: multipart/related; type=application/dicom"),
                          QStringLiteral("-H"), QStringLiteral("Accept: application/dicom+json"),
                          QStringLiteral("-H"), QLatin1Char('@') + authorizationFile,   // the secret stays out of the command line
                          QStringLiteral("-H"), QStringLiteral("Expect:")};             // no 100-continue round trip
    for (const QString& file : files)
        arguments << QStringLiteral("-F") << QStringLiteral("file=@%1;type=application/dicom").arg(file);
    arguments << url.toString();
    QProcess curl;
    curl.start(QStringLiteral("curl"), arguments);
    if (!curl.waitForFinished(300000) || curl.readAllStandardOutput() != "200")
        qFatal("curl failed: %s", curl.readAllStandardError().constData());
}

struct ToolsTime {
    double receiving = 0;
    double posting = 0;
    double total() const { return receiving + posting; }
};

// The tools: storescp receives every file, then curl posts them batch after batch.
ToolsTime tools(const QString& sendFolder, const QString& receiveFolder, const QUrl& stowUrl, const QString& authorizationFile)
{
    QDir().mkpath(receiveFolder);
    InetdStorescp receiver;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TCP_NODELAY"), QStringLiteral("1"));

    // storescp starts once the sender has connected, so its start-up counts in the receiving time.
    QObject owner;
    const Clock::time_point start = Clock::now();
    QProcess* sender = StorescuStudy::startSending(&owner, sendFolder, QStringLiteral("STORESCP"), receiver.port());
    receiver.serve({QStringLiteral("-aet"), QStringLiteral("STORESCP"), QStringLiteral("--bit-preserving"),
                    QStringLiteral("--output-directory"), receiveFolder},
                   environment);
    StorescuStudy::expectSent(*sender);
    const QStringList received = filesIn(receiveFolder);
    if (received.size() != fileCount)
        qFatal("storescp stored %lld of %d files", static_cast<long long>(received.size()), fileCount);
    const Clock::time_point receivedAt = Clock::now();
    for (qsizetype first = 0; first < received.size(); first += batchSize)
        postWithCurl(received.mid(first, batchSize), stowUrl, authorizationFile);
    const Clock::time_point postedAt = Clock::now();
    return {std::chrono::duration<double>(receivedAt - start).count(), std::chrono::duration<double>(postedAt - receivedAt).count()};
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
    QCoreApplication::setApplicationName(QStringLiteral("BrivelGateway"));
    // Arguments, for profiling one side alone: [rounds] [default|tuned|tools ...] (all three when none).
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const int rounds = arguments.isEmpty() ? defaultRounds : std::max(1, arguments.first().toInt());
    QStringList sides = arguments.mid(1);
    if (sides.isEmpty())
        sides = {QStringLiteral("default"), QStringLiteral("tuned"), QStringLiteral("tools")};
    OrthancCloud cloud;
    const TestHome& home = cloud.home;

    const QUrl stowUrl(cloud.orthanc.dicomWebRoot().toString() + QStringLiteral("studies"));
    say(QStringLiteral("%1 files of about 0.5 MB a round, %2 rounds; curl posts batches of %3")
            .arg(fileCount)
            .arg(rounds)
            .arg(batchSize));
    say(QStringLiteral("peer: Orthanc %1").arg(cloud.orthanc.settingsText()));
    {
        SyncCounter unused(0);
        EndToEndGateway probe(home.filePath(QStringLiteral("settings-probe")), unused);
        probe.configure(0, std::nullopt);
        say(QStringLiteral("ours, default: the settings of a new gateway: %1").arg(probe.uploadSettingsText()));
        probe.configure(0, tunedSettings);
        say(QStringLiteral("ours, tuned: %1").arg(probe.uploadSettingsText()));
    }
    std::vector<double> defaultSeconds;
    std::vector<double> tunedSeconds;
    std::vector<double> toolsSeconds;
    for (int round = 0; round < rounds; ++round) {
        // Each side sends a study of its own, so the peer stores every file it is sent.
        const QString folder = home.filePath(QStringLiteral("round-%1").arg(round));
        const auto sendFolder = [&folder](const char* side) {
            return QDir(folder).filePath(QStringLiteral("modality-") + QLatin1String(side));
        };
        for (const char* side : {"default", "tuned", "tools"}) {
            if (sides.contains(QLatin1String(side)))
                StorescuStudy::write(sendFolder(side), fileCount, fileSide);
        }
        double defaultRound = 0;
        double tunedRound = 0;
        ToolsTime toolsRound;
        std::vector<std::function<void()>> measures;
        const std::vector<std::function<void()>> every{
            [&] {
                defaultRound = ours(sendFolder("default"), QDir(folder).filePath(QStringLiteral("gateway-default")),
                                    std::nullopt, "default");
            },
            [&] {
                tunedRound = ours(sendFolder("tuned"), QDir(folder).filePath(QStringLiteral("gateway-tuned")),
                                  tunedSettings, "tuned");
            },
            [&] {
                toolsRound = tools(sendFolder("tools"), QDir(folder).filePath(QStringLiteral("storescp")), stowUrl,
                                   cloud.authorizationHeaderFile);
            }};
        const char* const names[] = {"default", "tuned", "tools"};
        for (std::size_t side = 0; side < every.size(); ++side) {
            if (sides.contains(QLatin1String(names[side])))
                measures.push_back(every[side]);
        }
        std::rotate(measures.begin(), measures.begin() + round % measures.size(), measures.end());
        for (const std::function<void()>& measure : measures)
            measure();
        say(QStringLiteral("round %1: ours default %2 s (%3 files/s), tuned %4 s (%5 files/s); tools %6 s "
                           "(%7 files/s: storescp %8 s, then curl %9 s)")
                .arg(round + 1)
                .arg(defaultRound, 0, 'f', 2)
                .arg(fileCount / defaultRound, 0, 'f', 1)
                .arg(tunedRound, 0, 'f', 2)
                .arg(fileCount / tunedRound, 0, 'f', 1)
                .arg(toolsRound.total(), 0, 'f', 2)
                .arg(fileCount / toolsRound.total(), 0, 'f', 1)
                .arg(toolsRound.receiving, 0, 'f', 2)
                .arg(toolsRound.posting, 0, 'f', 2));
        defaultSeconds.push_back(defaultRound);
        tunedSeconds.push_back(tunedRound);
        toolsSeconds.push_back(toolsRound.total());
        QDir(folder).removeRecursively();
    }
    const double defaultMedian = median(defaultSeconds);
    const double tunedMedian = median(tunedSeconds);
    const double toolsMedian = median(toolsSeconds);
    say(QStringLiteral("medians of %1 rounds, %2 files each:").arg(rounds).arg(fileCount));
    say(QStringLiteral("ours, default (storescu to our listener, import, one image a STOW request with JPEG-LS, to "
                       "the last image synced): %1 s")
            .arg(defaultMedian, 0, 'f', 2));
    say(QStringLiteral("ours, tuned (the same, %1 batches of %2 at a time, no compression): %3 s")
            .arg(concurrentBatches)
            .arg(batchSize)
            .arg(tunedMedian, 0, 'f', 2));
    say(QStringLiteral("tools (storescu to storescp, then curl posting to the same STOW endpoint): %1 s")
            .arg(toolsMedian, 0, 'f', 2));
    say(QStringLiteral("e2e_default_vs_tools=%1").arg(defaultMedian / toolsMedian, 0, 'f', 3));
    say(QStringLiteral("e2e_vs_tools_ratio=%1").arg(tunedMedian / toolsMedian, 0, 'f', 3));
    return 0;
}
