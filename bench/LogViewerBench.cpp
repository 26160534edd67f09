// The log viewer's load and text filter over a large transfer log, against jq selecting the error
// events of the same files. Prints the times, the peak memory, and last the two figures the runner
// keeps: log_load_vs_jq=<ours/jq> and log_filter_ms=<ms>.
#include "BrivelGateway/Dashboard/GatewayLogsViewModel.h"
#include "BrivelGateway/Log/GatewayLogger.h"
#include "KorUtils/PropertyWrappers/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace {

constexpr int fileCount = 20;
constexpr int eventsPerFile = 5'000;

void writeLog(const QString& folder)
{
    const QList<GatewayLogAction> actions{GatewayLogAction::associationStarted, GatewayLogAction::importSucceeded,
                                          GatewayLogAction::uploadAttemptStarted, GatewayLogAction::uploadAttemptFailed};
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-1);
    for (int file = 0; file < fileCount; ++file) {
        GatewayLogger logger(std::make_unique<GatewayLogFileSink>(GatewayLogFileSink::defaultMaxFileSizeBytes * 4, folder,
                                                                  fileCount + 1),
                             [](int, const QByteArray&) {});
        for (int i = 0; i < eventsPerFile; ++i) {
            const int n = file * eventsPerFile + i;
            GatewayLogEvent event;
            event.eventId = GatewayLogEvent::newEventId();
            event.timestamp = start.addSecs(n);
            event.action = actions[n % actions.size()];
            event.category = GatewayLogCategory::send;
            event.level = event.action == GatewayLogAction::uploadAttemptFailed ? GatewayLogLevel::error
                                                                                 : GatewayLogLevel::info;
            event.outcome = GatewayLogOutcome::completed;
            event.correlationId = QStringLiteral("run-%1").arg(n / 100);
            event.fileHash = GatewayLogger::sha256Hex(QString::number(n));
            event.details = QMap<QString, QString>{{"trigger", "app_launch"}, {"attempt", QString::number(n % 3)}};
            logger.log(event);
        }
    }
}

double jqSeconds(const QString& folder)
{
    QStringList arguments{QStringLiteral("-c"), QStringLiteral("select(.level==\"error\")")};
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.jsonl")}, QDir::Files))
        arguments.append(QDir(folder).filePath(name));
    QProcess jq;
    jq.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    jq.start(QStringLiteral("jq"), arguments);
    if (!jq.waitForFinished(-1) || jq.exitCode() != 0) {
        std::fprintf(stderr, "jq failed\n");
        std::exit(1);
    }
    return timer.nsecsElapsed() / 1e9;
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

    QEventLoop loop;
    QObject::connect(&model, &GatewayLogsViewModel::filtersApplied, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    model.reload();
    loop.exec();   // loaded and the first (empty) filter applied
    const double loadSeconds = timer.nsecsElapsed() / 1e9;
    const qsizetype loaded = model.rows().size();

    timer.restart();
    model.setSearchText(QStringLiteral("upload_attempt_failed"));
    loop.exec();
    const double filterMs = timer.nsecsElapsed() / 1e6;

    const double jq = jqSeconds(folder);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("rows=%lld matched=%lld\n", static_cast<long long>(loaded),
                static_cast<long long>(model.filteredRows().size()));
    std::printf("log_load_s=%.3f jq_s=%.3f\n", loadSeconds, jq);
    std::printf("peak_rss_mb=%.1f\n", usage.ru_maxrss / 1024.0);
    std::printf("log_load_vs_jq=%.2f\n", loadSeconds / jq);
    std::printf("log_filter_ms=%.1f\n", filterMs);
    return loaded == fileCount * eventsPerFile ? 0 : 1;
}
