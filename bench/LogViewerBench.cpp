// The log viewer's load and text filter over a large transfer log, against jq selecting the error
// events of the same files. Our reader uses every core, jq one: the figure compares processor time,
// like with like per core, on 100,000 events, where jq's start-up is a small share. Prints the cores
// and times of each side, the peak memory, and last the two figures the runner keeps:
// log_load_vs_jq=<our processor time/jq's> and log_filter_ms=<ms>.
#include "BrivelGateway/Dashboard/GatewayLogsViewModel.h"
#include "BrivelGateway/Log/GatewayLogger.h"
#include "KorUtils/PropertyWrappers/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

#include <cstdio>

namespace {

// 20 files of 5,000 events make 100,000; main's exit status checks that every one was loaded.
constexpr int fileCount = 20;
constexpr int eventsPerFile = 5'000;

void writeLog(const QString& folder)
{
    const QList<GatewayLogAction> actions{GatewayLogAction::associationStarted, GatewayLogAction::importSucceeded,
                                          GatewayLogAction::uploadAttemptStarted, GatewayLogAction::uploadAttemptFailed};
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-1);
    for (int file = 0; file < fileCount; ++file) {
        // A new logger for each file, its sink allowed four times the default size.
        GatewayLogger logger(std::make_unique<GatewayLogFileSink>(GatewayLogFileSink::defaultMaxFileSizeBytes * 4, folder,
                                                                  fileCount + 1),
                             [](int, const QByteArray&) {});
        for (int i = 0; i < eventsPerFile; ++i) {
            const int n = file * eventsPerFile + i;
            GatewayLogEvent event;
            event.eventId = GatewayLogEvent::newEventId();
            event.timestamp = start.addSecs(n);
            // Actions cycle through the four with n % 4, so every event with n % 4 == 3 is an
            // upload failure. Only these get level error: 25,000 events for jq to select.
            event.action = actions[n % actions.size()];
            event.category = GatewayLogCategory::send;
            event.level = event.action == GatewayLogAction::uploadAttemptFailed ? GatewayLogLevel::error
                                                                                 : GatewayLogLevel::info;
            event.outcome = GatewayLogOutcome::completed;
            // Groups each 100 consecutive events under one id: n=250 gives "run-2".
            event.correlationId = QStringLiteral("run-%1").arg(n / 100);
            // Hashing the decimal index gives each event a different fileHash.
            event.fileHash = GatewayLogger::sha256Hex(QString::number(n));
            event.details = QMap<QString, QString>{{"trigger", "app_launch"}, {"attempt", QString::number(n % 3)}};
            logger.log(event);
        }
    }
}

// Processor time, user and system, of this process or of its children waited for.
double processorSeconds(int who)
{
    // Zeroed first; RUSAGE_CHILDREN counts only children that have ended and been waited for, so
    // jq's time shows up only after waitForFinished.
    rusage usage{};
    getrusage(who, &usage);
    // For example, 1 s and 250,000 µs give 1.25.
    const auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct JqTimes {
    double wall = 0;
    double processor = 0;
};

// Runs jq -c with the error filter over every .jsonl file of the folder in one process. Processor
// time is the growth in children's usage across the run, so any earlier child is not counted.
JqTimes jqSeconds(const QString& folder)
{
    QStringList arguments{QStringLiteral("-c"), QStringLiteral("select(.level==\"error\")")};
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.jsonl")}, QDir::Files))
        arguments.append(QDir(folder).filePath(name));
    QProcess jq;
    jq.setStandardOutputFile(QProcess::nullDevice());
    const double childrenBefore = processorSeconds(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    jq.start(QStringLiteral("jq"), arguments);
    // Waits with no time limit; a failed start or a non-zero exit ends the program.
    if (!jq.waitForFinished(-1) || jq.exitCode() != 0) {
        std::fprintf(stderr, "jq failed\n");
        std::exit(1);
    }
    return {timer.nsecsElapsed() / 1e9, processorSeconds(RUSAGE_CHILDREN) - childrenBefore};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("Logs"));
    writeLog(folder);

    UserDefaults defaults(home.filePath(QStringLiteral("defaults.json")));
    GatewayLogsViewModel::Options options;
    options.logDirectory = folder;
    options.revealFolder = [](const QString&) {};
    GatewayLogsViewModel model(defaults, options);

    // Load and filter finish asynchronously. Each step is started and then waited for in loop.exec
    // until filtersApplied quits the loop.
    QEventLoop loop;
    QObject::connect(&model, &GatewayLogsViewModel::filtersApplied, &loop, &QEventLoop::quit);
    // Self usage covers every thread of the process, so the loader's parallel work is counted in
    // full against jq's single thread.
    const double processorBefore = processorSeconds(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    model.reload();
    loop.exec();   // loaded and the first (empty) filter applied
    const double loadSeconds = timer.nsecsElapsed() / 1e9;
    const double loadProcessor = processorSeconds(RUSAGE_SELF) - processorBefore;
    const qsizetype loaded = model.rows().size();

    timer.restart();
    // Measured from the call until the filtered rows are announced.
    model.setSearchText(QStringLiteral("upload_attempt_failed"));
    loop.exec();
    const double filterMs = timer.nsecsElapsed() / 1e6;

    const JqTimes jq = jqSeconds(folder);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("rows=%lld matched=%lld\n", static_cast<long long>(loaded),
                static_cast<long long>(model.filteredRows().size()));
    std::printf("cores: ours up to %d threads, jq 1\n", QThread::idealThreadCount());
    std::printf("log_load_s=%.3f (processor %.3f s) jq_s=%.3f (processor %.3f s)\n", loadSeconds, loadProcessor,
                jq.wall, jq.processor);
    std::printf("log_load_wall_vs_jq=%.2f\n", loadSeconds / jq.wall);
    // ru_maxrss is taken as kilobytes here, so dividing by 1024 gives megabytes.
    std::printf("peak_rss_mb=%.1f\n", usage.ru_maxrss / 1024.0);
    // Below 1 means the load used less processor time than jq for the same events.
    std::printf("log_load_vs_jq=%.2f\n", loadProcessor / jq.processor);
    std::printf("log_filter_ms=%.1f\n", filterMs);
    // Exits with 1 when not every written event was loaded.
    return loaded == fileCount * eventsPerFile ? 0 : 1;
}
