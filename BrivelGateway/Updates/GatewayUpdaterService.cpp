/*
 * Runs update checks against the feed and reports them three ways. Log events record start,
 * request and failure; the prompts get a banner whenever the feed names a newer release; the
 * dialog's view model is told when a user is waiting. start runs once and may launch a background
 * check. checkForUpdates calls start, then launches a check or joins the running one, which
 * answers the dialog because m_userWaiting is set.
 */
#include "BrivelGateway/Updates/GatewayUpdaterService.h"

#include "BrivelGateway/App/GatewayPrompts.h"
#include "BrivelGateway/Updates/GatewayUpdateFeed.h"
#include "BrivelGateway/Updates/GatewayUpdateFeedError.h"
#include "BrivelGateway/Updates/GatewayUpdateItem.h"
#include "BrivelGateway/ApplicationMember.h"
#include "BrivelGateway/Log/GatewayLogging.h"
#include "BrivelGateway/Settings/Settings.h"
#include "KorUtils/AppInfo.h"
#include "KorUtils/Version.h"

#include <QPointer>

#include <utility>

namespace {

// The base event each log method starts from: a fresh id, the current UTC time, info level,
// updater category and a started outcome.
GatewayLogEvent updaterEvent(GatewayLogAction action)
{
    GatewayLogEvent event;
    event.eventId = GatewayLogEvent::newEventId();
    event.timestamp = QDateTime::currentDateTimeUtc();
    event.level = GatewayLogLevel::info;
    event.category = GatewayLogCategory::updater;
    event.action = action;
    event.outcome = GatewayLogOutcome::started;
    return event;
}

// Feed errors are logged by type name, kind number and their own message; anything else goes
// through the generic redaction.
GatewayLogError redactedFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const GatewayUpdateFeedError& error) {
        return GatewayLogError::redacting(QStringLiteral("BrivelGateway.GatewayUpdateFeedError"),
                                          static_cast<qint64>(error.kind()), QString::fromUtf8(error.what()));
    } catch (...) {
        return GatewayLogError::redacting(std::current_exception());
    }
}

} // namespace

GatewayUpdaterService::GatewayUpdaterService(Settings& settings, GatewayPrompts& prompts, GatewayLogging& logger,
                                             const Options& options, QObject* parent)
    : QObject(parent),
      m_settings(settings),
      m_prompts(prompts),
      m_logger(logger),
      m_feedUrl(options.feedUrl.value_or(GatewayUpdateFeed::address())),
      m_runningVersion(options.runningVersion.value_or(AppInfo::version())),
      m_updateCheck(options.urlOpener)
{
}

GatewayUpdaterService::GatewayUpdaterService(Settings& settings, GatewayPrompts& prompts, GatewayLogging& logger,
                                             QObject* parent)
    : GatewayUpdaterService(settings, prompts, logger, Options(), parent)
{
}

GatewayUpdaterService::~GatewayUpdaterService() = default;

GatewayUpdaterService& GatewayUpdaterService::shared()
{
    return ApplicationMember<GatewayUpdaterService>::get("GatewayUpdaterService");
}

QString GatewayUpdaterService::bannerText(const GatewayUpdateItem& item)
{
    // Example: a shown version "2.4 (58)" gives "Update available: Brivel Gateway 2.4 (58). Choose
    // Check for Updates…".
    return QStringLiteral("Update available: Brivel Gateway ") + item.shownVersion()
           + QStringLiteral(". Choose Check for Updates…");
}

void GatewayUpdaterService::start()
{
    if (m_hasStarted)
        return;
    m_hasStarted = true;
    m_logger.log(updaterEvent(GatewayLogAction::updaterStarted));
    // The started event above is logged even when automatic checks are turned off.
    if (!m_settings.gatewayAutomaticallyChecksForUpdates.value())
        return;
    logCheckRequested(startupBackgroundReason);
    if (!m_isChecking)
        runCheck(startupBackgroundReason);
}

void GatewayUpdaterService::checkForUpdates(const QString& reason)
{
    start();
    logCheckRequested(reason);
    m_userWaiting = true;
    m_updateCheck.showChecking();
    emit updateCheckShown();
    if (!m_isChecking)
        runCheck(reason);
}

QCoro::Task<> GatewayUpdaterService::runCheck(QString reason)
{
    // The service may be destroyed while the fetch is awaited; the guarded pointer lets the code
    // after it stop without touching members.
    QPointer<GatewayUpdaterService> self(this);
    // Set before the await, so a request arriving meanwhile joins this check instead of starting
    // another.
    m_isChecking = true;
    std::optional<GatewayUpdateItem> newest;
    std::exception_ptr failure;
    try {
        newest = co_await GatewayUpdateFeed::newest(m_feedUrl);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_isChecking = false;
    // Read and reset in one step: only user requests made before this check ends get its answer in
    // the dialog.
    const bool userWaiting = std::exchange(m_userWaiting, false);

    std::optional<std::strong_ordering> order;
    if (newest) {
        order = Version::compare(newest->version, m_runningVersion);
        // A fetched version that cannot be compared with the running one counts as a failed check.
        if (!order)
            failure = std::make_exception_ptr(GatewayUpdateFeedError(GatewayUpdateFeedError::Kind::versionUnreadable));
    }
    if (failure) {
        logCheckFailed(reason, failure);
        if (userWaiting)
            m_updateCheck.showFailure();
        co_return;
    }
    // Reached only with a fetched item whose order was read, so order holds a value. A newer
    // release sets the banner even when no one waits; an equal or older one changes only the
    // dialog.
    if (*order == std::strong_ordering::greater) {
        m_prompts.setUpdateBannerMessage(bannerText(*newest));
        if (userWaiting)
            m_updateCheck.showUpdate(*newest);
    } else if (userWaiting) {
        m_updateCheck.showUpToDate();
    }
}

void GatewayUpdaterService::logCheckRequested(const QString& reason)
{
    GatewayLogEvent event = updaterEvent(GatewayLogAction::updaterCheckRequested);
    event.details = QMap<QString, QString>{{QStringLiteral("reason"), reason}};
    m_logger.log(event);
}

void GatewayUpdaterService::logCheckFailed(const QString& reason, const std::exception_ptr& failure)
{
    GatewayLogEvent event = updaterEvent(GatewayLogAction::updaterCheckFailed);
    event.level = GatewayLogLevel::warning;
    event.outcome = GatewayLogOutcome::failed;
    event.details = QMap<QString, QString>{{QStringLiteral("reason"), reason}};
    event.error = redactedFailure(failure);
    m_logger.log(event);
}
