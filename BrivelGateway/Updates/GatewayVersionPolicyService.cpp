/*
 * Turns the cloud's version answer into banners, log events and alerts. start() runs one check at
 * once and arms a single-shot timer, and each timeout runs a scheduled check and rearms the timer
 * only after that check ends. check() blocks overlapping runs with m_isChecking for its whole run,
 * including any alert it awaits. It records success and failure times in settings, then hands a
 * reply to applyPolicy() or a failure to showOfflineWarningIfNeeded(). Alerts go through
 * present(), which reports the last button when no presenter is set, and log() stamps each event.
 */
#include "BrivelGateway/Updates/GatewayVersionPolicyService.h"

#include "BrivelGateway/App/GatewayPrompts.h"
#include "BrivelGateway/Updates/GatewayUpdaterService.h"
#include "BrivelGateway/ApplicationMember.h"
#include "BrivelGateway/Log/GatewayLogging.h"
#include "BrivelGateway/Settings/Settings.h"
#include "BrivelAPI/api/VersionsAPI/BrvVersionsAPIProtocol.h"
#include "KorUtils/Log.h"

#include <QPointer>

namespace {

GatewayLogEvent policyEvent(GatewayLogLevel level, GatewayLogAction action, GatewayLogOutcome outcome)
{
    GatewayLogEvent event;
    event.level = level;
    event.category = GatewayLogCategory::updater;
    event.action = action;
    event.outcome = outcome;
    return event;
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

double secondsBetween(const QDateTime& earlier, const QDateTime& later)
{
    // Negative when later comes before earlier, for example after the clock is set back; such a
    // value is below every threshold, so the throttles and the offline warning then hold off.
    // 1,500 ms gives 1.5.
    return static_cast<double>(earlier.msecsTo(later)) / 1000.0;
}

// The failure as this service logs it: the code of the error's kind and its plain description.
GatewayLogError checkFailure(const std::exception_ptr& failure)
{
    const QString domain = QStringLiteral("GatewayVersionPolicyService");
    // Stays empty for a failure not derived from std::exception; the code still comes from
    // GatewayLogError::redacting.
    QString description;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        description = QString::fromUtf8(error.what());
    } catch (...) {
    }
    return {domain, GatewayLogError::redacting(failure).code, description};
}

} // namespace

// cancelButton 1 marks Later; index 0, Check for Updates…, is the only choice that starts an
// update check.
const GatewayAlert GatewayVersionPolicyService::criticalUpdateAlert{
    .messageText = QStringLiteral("Critical Update Available"),
    .informativeText = QStringLiteral("A critical Brivel Gateway update is available. Getting it now is strongly "
                                      "recommended: Check for Updates… shows where to download it."),
    .buttons = {QStringLiteral("Check for Updates…"), QStringLiteral("Later")},
    .cancelButton = 1};

// One button only, so present() gives 0 whether it is chosen or no presenter is set; the result is
// not used.
const GatewayAlert GatewayVersionPolicyService::longOfflineAlert{
    QStringLiteral("Unable to Check for Updates"),
    QStringLiteral("Brivel Gateway was unable to check for updates for over 30 days. Please connect to the internet "
                   "so updates can be verified."),
    {QStringLiteral("OK")}};

GatewayVersionPolicyService::GatewayVersionPolicyService(std::shared_ptr<BrvVersionsAPIProtocol> versionsAPI,
                                                         GatewayUpdaterService& updater, Settings& settings,
                                                         GatewayPrompts& prompts, GatewayLogging& logger, Clock clock,
                                                         std::chrono::milliseconds checkInterval, QObject* parent)
    : QObject(parent),
      m_versionsAPI(std::move(versionsAPI)),
      m_updater(updater),
      m_settings(settings),
      m_prompts(prompts),
      m_logger(logger),
      m_clock(clock ? std::move(clock) : Clock(&QDateTime::currentDateTimeUtc))
{
    // Single-shot so the timer cannot fire again while a scheduled check still runs; start() and
    // runScheduledCheck() rearm it.
    m_dailyTimer.setSingleShot(true);
    m_dailyTimer.setInterval(checkInterval);
    connect(&m_dailyTimer, &QTimer::timeout, this, [this] { runScheduledCheck(); });
}

GatewayVersionPolicyService::~GatewayVersionPolicyService() = default;

GatewayVersionPolicyService& GatewayVersionPolicyService::shared()
{
    return ApplicationMember<GatewayVersionPolicyService>::get("GatewayVersionPolicyService");
}

void GatewayVersionPolicyService::setAlertPresenter(AlertPresenter presenter)
{
    m_presenter = std::move(presenter);
}

void GatewayVersionPolicyService::start()
{
    if (m_hasStarted)
        return;
    m_hasStarted = true;
    check(launchTrigger);
    m_dailyTimer.start();   // measured from the launch check's beginning
}

QCoro::Task<> GatewayVersionPolicyService::runScheduledCheck()
{
    // The object may be destroyed while the check awaits; the timer belongs to it, so it is
    // touched only if the object still exists.
    QPointer<GatewayVersionPolicyService> self(this);
    // When another check is already running this returns at once, and the timer is still rearmed
    // for one interval later.
    co_await check(scheduledTrigger);
    if (self)
        m_dailyTimer.start();   // the next one an interval after this one ended
}

QCoro::Task<> GatewayVersionPolicyService::check(QString trigger)
{
    // A second call returns here without logging anything, so a check asked for while an alert is
    // open is dropped.
    if (m_isChecking)
        co_return;
    QPointer<GatewayVersionPolicyService> self(this);
    m_isChecking = true;
    const QMap<QString, QString> triggerDetail{{QStringLiteral("trigger"), trigger}};
    GatewayLogEvent started =
        policyEvent(GatewayLogLevel::info, GatewayLogAction::versionPolicyCheckStarted, GatewayLogOutcome::started);
    started.details = triggerDetail;
    log(started);

    const std::shared_ptr<BrvVersionsAPIProtocol> versionsAPI = m_versionsAPI;   // outlives this object if need be
    std::optional<BrvVersionCheckResponse> answer;
    std::exception_ptr failure;
    try {
        answer = co_await versionsAPI->check();
    } catch (...) {
        failure = std::current_exception();
    }
    // Destroyed during the request: settings, prompts and the log are left untouched.
    if (!self)
        co_return;

    const QDateTime now = m_clock();
    if (answer) {
        m_settings.gatewayUpdatePolicyLastSuccessAt = now;
        // Clearing the failure time lets the next run of failures start its own count.
        m_settings.gatewayUpdatePolicyLastFailureAt = std::nullopt;
        GatewayLogEvent succeeded = policyEvent(GatewayLogLevel::info, GatewayLogAction::versionPolicyCheckSucceeded,
                                                GatewayLogOutcome::succeeded);
        succeeded.details = triggerDetail;
        succeeded.details->insert(QStringLiteral("critical"), flag(answer->criticalUpdateIsAvailable));
        succeeded.details->insert(QStringLiteral("nonCritical"), flag(answer->nonCriticalUpdateIsAvailable));
        succeeded.details->insert(QStringLiteral("unsupportedOS"), flag(answer->unsupportedOS));
        log(succeeded);
        // Awaited with m_isChecking still set, so a critical alert left open blocks every further
        // check.
        co_await applyPolicy(*answer);
    } else {
        // Only the first failure of an unbroken run is kept: failures on day 1 and day 3 leave day
        // 1.
        m_settings.gatewayUpdatePolicyLastFailureAt = m_settings.gatewayUpdatePolicyLastFailureAt.value().value_or(now);
        GatewayLogEvent failed = policyEvent(GatewayLogLevel::warning, GatewayLogAction::versionPolicyCheckFailed,
                                             GatewayLogOutcome::failed);
        failed.details = triggerDetail;
        failed.error = checkFailure(failure);
        log(failed);
        co_await showOfflineWarningIfNeeded(now);
    }
    if (self)
        m_isChecking = false;
}

QCoro::Task<> GatewayVersionPolicyService::applyPolicy(BrvVersionCheckResponse answer)
{
    // A critical update wins when both flags are set.
    if (answer.criticalUpdateIsAvailable) {
        m_prompts.setUpdateBannerMessage(criticalUpdateBanner);
        log(policyEvent(GatewayLogLevel::warning, GatewayLogAction::versionPolicyCriticalUpdateDetected,
                        GatewayLogOutcome::succeeded));
        co_await promptCriticalUpdate();
    } else if (answer.nonCriticalUpdateIsAvailable) {
        m_prompts.setUpdateBannerMessage(nonCriticalUpdateBanner);
        log(policyEvent(GatewayLogLevel::info, GatewayLogAction::versionPolicyNonCriticalUpdateDetected,
                        GatewayLogOutcome::succeeded));
    } else {
        // Clearing here also removes a long-offline banner once a check succeeds again.
        m_prompts.setUpdateBannerMessage(std::nullopt);
        log(policyEvent(GatewayLogLevel::debug, GatewayLogAction::versionPolicyNoUpdate, GatewayLogOutcome::succeeded));
    }
}

QCoro::Task<> GatewayVersionPolicyService::promptCriticalUpdate()
{
    const QDateTime now = m_clock();
    const std::optional<QDateTime> lastShown = m_settings.gatewayCriticalUpdatePromptLastShownAt.value();
    // Prompted 4 hours ago: 14,400 s is below 21,600, so no alert, though applyPolicy() has
    // already set the critical banner.
    if (lastShown && secondsBetween(*lastShown, now) < criticalPromptThrottle)
        co_return;
    m_settings.gatewayCriticalUpdatePromptLastShownAt = now;   // before the alert, which may stay open long
    QPointer<GatewayVersionPolicyService> self(this);
    const qsizetype chosen = co_await present(criticalUpdateAlert);
    // Without a presenter present() gives 1, so no update check starts.
    if (self && chosen == 0)
        m_updater.checkForUpdates(GatewayUpdaterService::criticalPolicyPromptReason);
}

QCoro::Task<> GatewayVersionPolicyService::showOfflineWarningIfNeeded(QDateTime now)
{
    // Counted from the last success, or for a gateway that never succeeded from its first failure.
    const std::optional<QDateTime> reference =
        m_settings.gatewayUpdatePolicyLastSuccessAt.value() ? m_settings.gatewayUpdatePolicyLastSuccessAt.value()
                                                            : m_settings.gatewayUpdatePolicyLastFailureAt.value();
    // Last success 31 days ago: 2,678,400 s is at least 2,592,000, so the warning goes on to its
    // daily limit.
    if (!reference || secondsBetween(*reference, now) < longOfflineThreshold)
        co_return;
    const std::optional<QDateTime> lastShown = m_settings.gatewayOfflineUpdateWarningLastShownAt.value();
    if (lastShown && secondsBetween(*lastShown, now) < offlineWarningThrottle)
        co_return;
    m_settings.gatewayOfflineUpdateWarningLastShownAt = now;
    m_prompts.setUpdateBannerMessage(longOfflineBanner);
    log(policyEvent(GatewayLogLevel::warning, GatewayLogAction::versionPolicyOfflineWarningShown,
                    GatewayLogOutcome::succeeded));
    co_await present(longOfflineAlert);
}

QCoro::Task<qsizetype> GatewayVersionPolicyService::present(GatewayAlert alert)
{
    // The last button stands for a closed alert: 1 for criticalUpdateAlert, 0 for
    // longOfflineAlert.
    const qsizetype closed = alert.buttons.size() - 1;
    if (!m_presenter)
        co_return closed;
    // A copy, so a setAlertPresenter() call while the alert is open does not destroy the callable
    // whose task is awaited.
    const AlertPresenter presenter = m_presenter;
    std::optional<qsizetype> chosen;
    try {
        chosen = co_await presenter(std::move(alert));
    } catch (const std::exception& error) {
        Log::error(error);
    }
    co_return chosen.value_or(closed);
}

void GatewayVersionPolicyService::log(GatewayLogEvent event)
{
    // Every event gets a fresh id and the service's clock time, overriding anything the caller
    // set.
    event.eventId = GatewayLogEvent::newEventId();
    event.timestamp = m_clock();
    m_logger.log(event);
}
