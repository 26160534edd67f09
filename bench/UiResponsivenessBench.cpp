// The dashboard's responsiveness while the gateway works: the application as main() composes it, its
// dashboard window shown (offscreen), while storescu sends 1,000 files of about 0.5 MB to our listener
// and the upload engine sends them by STOW-RS to Orthanc (in a private network). A 10 ms timer on the
// GUI thread notes how late each of its ticks fires, from the first C-STORE until the last image is
// synced; first, for a few seconds, with nothing arriving, as a measure of the machine's own load. The
// upload settings are the end-to-end benchmark's tuned ones (two batches of 20 at a time, no
// compression; a new gateway sends one image a request, compressed); Orthanc runs configured for
// speed. Both are printed. Run it through bench/ui-responsiveness.
#include "BrivelGateway/App/DashboardWindowController.h"
#include "BrivelGateway/Browsers/BrivelCloudStudiesWindowController.h"
#include "BrivelGateway/Browsers/LocalStudiesWindowController.h"
#include "BrivelGateway/Dashboard/DashboardView.h"
#include "BrivelGateway/Log/GatewayLogFileSink.h"
#include "BrivelGateway/Log/GatewayLogger.h"
#include "BrivelGateway/Receive/StoreListenerService.h"
#include "BrivelGateway/Shell/GatewayApplication.h"
#include "BrivelGateway/Shell/WindowServices.h"
#include "bench/RunEventLoop.h"
#include "bench/StorescuStudy.h"
#include "bench/SyncCounter.h"
#include "tests/e2e/EndToEndGateway.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/OrthancCloud.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int fileCount = 1000;
constexpr int fileSide = 512;   // 512 x 512 x 16 bits: about 0.5 MB a file
// The tuned upload settings of the end-to-end benchmark.
const EndToEndGateway::UploadSettings uploadSettings{
    .parallel = true, .batchEnabled = true, .maxConcurrent = 2, .batchSize = 20, .compressToLS = false};
constexpr std::chrono::milliseconds tickInterval(10);
constexpr auto settleTime = std::chrono::milliseconds(500);   // the window's first paint and the first refreshes
// The timer alone first, the gateway idle: what the machine's own load makes of it.
constexpr auto idleTime = std::chrono::seconds(3);
constexpr auto deadline = std::chrono::minutes(5);

using Clock = std::chrono::steady_clock;

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

double millisecondsOf(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// What the dashboard window shows. The one place its content is made: the real dashboard view goes here.
std::unique_ptr<QWidget> makeDashboardContent(GatewayApplication& application, LocalStudiesWindowController& localStudies,
                                              BrivelCloudStudiesWindowController& cloudStudies)
{
    return std::make_unique<DashboardView>(WindowServices::dashboard(
        application, [&localStudies] { localStudies.show(); }, [&cloudStudies] { cloudStudies.show(); }));
}

// The product's transfer log, written to its files on its own thread as the application's is (the
// system's log is spared), and the count of the images synced.
class CountingTransferLog final : public GatewayLogging {
public:
    explicit CountingTransferLog(qint64 expectedImages) : counter(expectedImages) {}

    void log(const GatewayLogEvent& event) override
    {
        m_writer.log(event);
        counter.log(event);
    }

    SyncCounter counter;

private:
    GatewayLogger m_writer{std::make_unique<GatewayLogFileSink>(GatewayLogFileSink::defaultMaxFileSizeBytes),
                           GatewayLogger::SystemLogWriter()};
};

// A timer on the GUI thread and how late each of its ticks fires: the interval between two ticks on
// the monotonic clock, less the interval asked for.
class TickLateness {
public:
    explicit TickLateness(std::function<void()> afterTick)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(tickInterval);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this, afterTick = std::move(afterTick)] {
            const Clock::time_point now = Clock::now();
            m_lateness.push_back(millisecondsOf(now - m_last - tickInterval));
            m_last = now;
            afterTick();
        });
    }

    void start()
    {
        m_last = Clock::now();
        m_timer.start();
    }
    void stop() { m_timer.stop(); }

    qsizetype ticks() const { return static_cast<qsizetype>(m_lateness.size()); }
    // The nearest-rank percentile of the lateness in milliseconds, 0 < fraction <= 1.
    double percentile(double fraction) const
    {
        if (m_lateness.empty())
            return 0;
        std::vector<double> sorted = m_lateness;
        std::sort(sorted.begin(), sorted.end());
        const auto rank = static_cast<size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
        return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
    }
    qsizetype ticksLaterThan(double milliseconds) const
    {
        return std::count_if(m_lateness.cbegin(), m_lateness.cend(), [milliseconds](double late) { return late > milliseconds; });
    }

private:
    QTimer m_timer;
    Clock::time_point m_last;
    std::vector<double> m_lateness;
};

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("BrivelGateway"));
    OrthancCloud cloud;
    const TestHome& home = cloud.home;
    say(QStringLiteral("%1 files of about 0.5 MB sent by storescu and uploaded in batches of %2, %3 at a time; "
                       "the dashboard shown offscreen; a GUI-thread timer every %4 ms")
            .arg(fileCount)
            .arg(uploadSettings.batchSize)
            .arg(uploadSettings.maxConcurrent)
            .arg(tickInterval.count()));
    const QString modalityFolder = home.filePath(QStringLiteral("modality"));
    StorescuStudy::write(modalityFolder, fileCount, fileSide);

    CountingTransferLog transferLog(fileCount);
    EndToEndGateway gateway(home.filePath(QStringLiteral("gateway")), transferLog);
    gateway.configure(0, uploadSettings);
    say(QStringLiteral("peer: Orthanc %1").arg(cloud.orthanc.settingsText()));
    say(QStringLiteral("ours, tuned: %1").arg(gateway.uploadSettingsText()));
    gateway.store.listenerService().setBindAddress(QStringLiteral("127.0.0.1"));
    awaitTask(gateway.store.startListenerAndWait(0.2));
    const quint16 port = gateway.store.listenerService().boundPort();

    LocalStudiesWindowController localStudies;
    BrivelCloudStudiesWindowController cloudStudies;
    DashboardWindowController dashboard(
        [&] { return makeDashboardContent(gateway.application, localStudies, cloudStudies); });
    dashboard.show();
    runEventLoopFor(settleTime);
    {
        TickLateness idle([] {});
        idle.start();
        runEventLoopFor(idleTime);
        idle.stop();
        say(QStringLiteral("idle, nothing arriving: %1 ticks, p99 %2 ms, max %3 ms late")
                .arg(idle.ticks())
                .arg(idle.percentile(0.99), 0, 'f', 2)
                .arg(idle.percentile(1), 0, 'f', 2));
    }

    QEventLoop working;
    const QDeadlineTimer giveUp(deadline);
    TickLateness ticks([&] {
        if (transferLog.counter.done() || giveUp.hasExpired())
            working.quit();
    });
    QObject owner;
    const Clock::time_point start = Clock::now();
    ticks.start();
    QProcess* sender = StorescuStudy::startSending(&owner, modalityFolder, EndToEndGateway::aeTitle, port);
    Clock::time_point sentAt = start;
    QObject::connect(sender, &QProcess::finished, &owner, [&sentAt] { sentAt = Clock::now(); });
    working.exec();
    ticks.stop();
    if (!transferLog.counter.done())
        qFatal("%lld of %d images synced in time", static_cast<long long>(gateway.images(SyncState::synced)), fileCount);
    StorescuStudy::expectSent(*sender);
    const qint64 synced = gateway.images(SyncState::synced);
    if (synced != fileCount)
        qFatal("%lld of %d images synced", static_cast<long long>(synced), fileCount);

    const double seconds = std::chrono::duration<double>(transferLog.counter.lastSyncedAt() - start).count();
    say(QStringLiteral("files=%1 synced in %2 s (storescu done after %3 s; %4 STOW requests)")
            .arg(fileCount)
            .arg(seconds, 0, 'f', 2)
            .arg(std::chrono::duration<double>(sentAt - start).count(), 0, 'f', 2)
            .arg(transferLog.counter.requests()));
    say(QStringLiteral("ticks=%1 (p50 %2 ms, p90 %3 ms late; %4 later than 16 ms)")
            .arg(ticks.ticks())
            .arg(ticks.percentile(0.5), 0, 'f', 2)
            .arg(ticks.percentile(0.9), 0, 'f', 2)
            .arg(ticks.ticksLaterThan(16)));
    say(QStringLiteral("ui_lag_p99_ms=%1").arg(ticks.percentile(0.99), 0, 'f', 2));
    say(QStringLiteral("ui_lag_max_ms=%1").arg(ticks.percentile(1), 0, 'f', 2));
    return 0;
}
