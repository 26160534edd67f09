// The dashboard's Logs screen over a log folder of its own: mixed levels and categories, filtered to
// errors, empty, and with a damaged file left out.
#include "tests/screens/ScreenFixture.h"
#include "tests/screens/ScreenRegistry.h"

#include "BrivelGateway/App/GatewayAlerts.h"
#include "BrivelGateway/Dashboard/DashboardView.h"
#include "BrivelGateway/Dashboard/GatewayLogsView.h"
#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelGateway/Log/GatewayLogError.h"
#include "BrivelGateway/Log/GatewayLogger.h"
#include "KorUtils/PropertyWrappers/UserDefaults.h"
#include "tests/support/Eventually.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

// Chooses what the log folder holds and which level filter is applied before the screen is shown.
enum class Logs { mixed, errorsOnly, none, damagedFile };

// The Logs screen inside the dashboard's background and padding, as the window shows it.
class LogsWindow final : public QWidget {
public:
    // The 20-pixel margins give the view the dashboard's padding.
    LogsWindow(UserDefaults& defaults, const QString& folder)
    {
        setWindowTitle(QStringLiteral("Brivel Gateway"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(20, 20, 20, 20);
        GatewayLogsViewModel::Options options;
        options.logDirectory = folder;
        // Revealing the folder does nothing here, so "Open Folder" has no effect on the desktop.
        options.revealFolder = [](const QString&) {};
        // The view is parented to this window, so Qt deletes it with the window.
        view = new GatewayLogsView(defaults, GatewayAlerts::standard(), options, this);
        column->addWidget(view);
    }
    GatewayLogsView* view;

protected:
    // Only the dashboard's background is drawn over the whole rectangle; the view paints itself on
    // top.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        DashboardView::paintBackground(painter, rect());
    }
};

// The temporary home is declared first, so it is deleted last, after the window and the defaults
// that use files inside it.
struct ShownLogs {
    QTemporaryDir home;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<LogsWindow> window;
};

// Times are counted back from a fixed moment at 09:30 UTC, not from now, so the listed times never
// change. For example, 600 seconds ago gives 09:20.
GatewayLogEvent logEvent(int secondsAgo, GatewayLogAction action, GatewayLogLevel level, GatewayLogCategory category,
                         GatewayLogOutcome outcome)
{
    GatewayLogEvent event;
    event.eventId = GatewayLogEvent::newEventId();
    event.timestamp = QDateTime(QDate(2026, 12, 12), QTime(9, 30), Qt::UTC).addSecs(-secondsAgo);
    event.action = action;
    event.level = level;
    event.category = category;
    event.outcome = outcome;
    return event;
}

// Eight events in all, and only one at error level. These counts match the 8 and 1 the screens
// wait for.
QList<GatewayLogEvent> aMorningOfTraffic()
{
    QList<GatewayLogEvent> events;
    GatewayLogEvent started = logEvent(600, GatewayLogAction::listenerStartRequested, GatewayLogLevel::info,
                                       GatewayLogCategory::listener, GatewayLogOutcome::started);
    started.details = QMap<QString, QString>{{"port", "11112"}, {"trigger", "app_launch"}};
    events.append(started);
    GatewayLogEvent association = logEvent(420, GatewayLogAction::associationStarted, GatewayLogLevel::debug,
                                           GatewayLogCategory::receive, GatewayLogOutcome::started);
    // The association is logged as a hash of a label. The import below reuses the same hash, which
    // links the two rows.
    association.assocHash = GatewayLogger::sha256Hex(QStringLiteral("association-1"));
    events.append(association);
    GatewayLogEvent imported = logEvent(418, GatewayLogAction::importSucceeded, GatewayLogLevel::info,
                                        GatewayLogCategory::receive, GatewayLogOutcome::succeeded);
    imported.assocHash = association.assocHash;
    imported.fileHash = GatewayLogger::sha256Hex(QStringLiteral("image-1"));
    imported.fileSizeBytes = 524'288;
    events.append(imported);
    GatewayLogEvent queued = logEvent(400, GatewayLogAction::uploadRunRequested, GatewayLogLevel::info,
                                      GatewayLogCategory::uploadQueue, GatewayLogOutcome::queued);
    // Every upload row shares this correlation ID: the queued run, the failed first attempt, the
    // retried second and the successful third.
    queued.correlationId = QStringLiteral("run-20261212-0930");
    queued.details = QMap<QString, QString>{{"trigger", "association_end"}};
    events.append(queued);
    GatewayLogEvent failed = logEvent(380, GatewayLogAction::uploadAttemptFailed, GatewayLogLevel::error,
                                      GatewayLogCategory::send, GatewayLogOutcome::failed);
    failed.correlationId = queued.correlationId;
    failed.fileHash = imported.fileHash;
    failed.attempt = 1;
    // As the gateway writes a request that timed out.
    failed.error = GatewayLogError::redacting(BrvHttpClientError(BrvHttpClientError::Kind::sessionTaskFailed, std::nullopt,
                                                                 BrvHttpClientError::TransportFailure::timedOut,
                                                                 QStringLiteral("Operation timed out")));
    // The failed attempt is the only error-level event, so the Error filter leaves exactly it.
    events.append(failed);
    GatewayLogEvent retried = logEvent(300, GatewayLogAction::uploadAttemptFailed, GatewayLogLevel::warning,
                                       GatewayLogCategory::send, GatewayLogOutcome::failed);
    retried.correlationId = queued.correlationId;
    retried.attempt = 2;
    retried.details = QMap<QString, QString>{{"http_status", "503"}, {"retry_in_seconds", "30"}};
    events.append(retried);
    GatewayLogEvent sent = logEvent(240, GatewayLogAction::uploadAttemptSucceeded, GatewayLogLevel::info,
                                    GatewayLogCategory::send, GatewayLogOutcome::succeeded);
    sent.correlationId = queued.correlationId;
    sent.attempt = 3;
    sent.fileSizeBytes = 524'288;
    events.append(sent);
    events.append(logEvent(120, GatewayLogAction::updaterStarted, GatewayLogLevel::info, GatewayLogCategory::updater,
                           GatewayLogOutcome::started));
    return events;
}

void writeLog(const QString& folder, const QList<GatewayLogEvent>& events)
{
    // The logger writes through a file sink into the given folder with the default size limit. Its
    // second argument is a callback that does nothing here.
    GatewayLogger logger(std::make_unique<GatewayLogFileSink>(GatewayLogFileSink::defaultMaxFileSizeBytes, folder),
                         [](int, const QByteArray&) {});
    // Events are written in list order, oldest first.
    for (const GatewayLogEvent& event : events)
        logger.log(event);
}

const QSize window{1180, 820};

ShownScreen showLogs(ScreenFixture&, Logs logs)
{
    auto shown = std::make_shared<ShownLogs>();
    // Each screen has its own log folder inside a new temporary home, so no two screens share
    // logs.
    const QString folder = shown->home.filePath(QStringLiteral("Logs"));
    QDir().mkpath(folder);
    // Every mode except none writes the same eight events.
    if (logs != Logs::none)
        writeLog(folder, aMorningOfTraffic());
    if (logs == Logs::damagedFile) {
        // This is written beside the real log, in the same folder the screen reads.
        QFile damaged(QDir(folder).filePath(QStringLiteral("gateway-transfer-damaged.jsonl")));
        if (!damaged.open(QIODevice::WriteOnly))
            qFatal("The damaged log file could not be written");
        // One unfinished JSON line and one line of non-text bytes. The screen still waits for 8
        // rows, so neither line may become an event.
        damaged.write("{\"eventId\": \"cut off\n\xff\xfe not text\n");
    }
    // The defaults file also lives in the temporary home, so the chosen filters do not reach any
    // other screen.
    shown->defaults = std::make_unique<UserDefaults>(shown->home.filePath(QStringLiteral("defaults.json")));
    shown->window = std::make_unique<LogsWindow>(*shown->defaults, folder);
    GatewayLogsView& view = *shown->window->view;
    // The Error level is chosen before the window is shown, so the first load is already filtered.
    if (logs == Logs::errorsOnly)
        view.model().chooseLevel(QStringLiteral("Error"));
    shown->window->resize(window);
    shown->window->show();
    // Expected rows are 0 with no logs, 1 with errors only, and otherwise 8, the damaged file
    // adding none.
    const qsizetype expected = logs == Logs::none ? 0 : logs == Logs::errorsOnly ? 1 : 8;
    // The wait requires a finished first load and the expected filtered count, so the picture
    // never shows a partial list.
    const bool settled = eventually([&] {
        const GatewayLogsViewModel& model = view.model().logs();
        return !model.isLoading() && model.lastRefreshDate() && model.filteredIndexes().size() == expected;
    });
    if (!settled)
        qFatal("The log screen did not settle");
    // The keep-alive owns the temporary home, the defaults and the window; releasing it removes
    // the log folder.
    return {shown, shown->window.get()};
}

// These header and control texts appear on every log screen; the entries add the count line and
// the level shown.
const QStringList always = {QStringLiteral("Transfer Logs"),
                            QStringLiteral("Structured receive/send events with strict redaction"),
                            QStringLiteral("Refresh"),
                            QStringLiteral("Open Folder"),
                            QStringLiteral("Reset Filters"),
                            QStringLiteral("Delete Logs"),
                            QStringLiteral("Auto-refresh"),
                            QStringLiteral("All Categories")};

const ScreenRegistration logViewerScreens{{
    {QStringLiteral("log-viewer"), QStringLiteral("mixed"), window,
     always + QStringList{QStringLiteral("Showing 8 logs"), QStringLiteral("All Levels")},
     [](ScreenFixture& fixture) { return showLogs(fixture, Logs::mixed); }},
    {QStringLiteral("log-viewer"), QStringLiteral("errors"), window,
     always + QStringList{QStringLiteral("Showing 1 of 8 logs"), QStringLiteral("Error")},
     [](ScreenFixture& fixture) { return showLogs(fixture, Logs::errorsOnly); }},
    {QStringLiteral("log-viewer"), QStringLiteral("empty"), window,
     always + QStringList{QStringLiteral("Showing 0 logs"), QStringLiteral("No log events match your filters.")},
     [](ScreenFixture& fixture) { return showLogs(fixture, Logs::none); }},
    {QStringLiteral("log-viewer"), QStringLiteral("damaged-file-skipped"), window,
     always + QStringList{QStringLiteral("Showing 8 logs")},
     [](ScreenFixture& fixture) { return showLogs(fixture, Logs::damagedFile); }},
}};

} // namespace
