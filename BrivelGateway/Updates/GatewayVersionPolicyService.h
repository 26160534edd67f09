#pragma once

#include "BrivelGateway/App/GatewayAlert.h"
#include "BrivelAPI/api/VersionsAPI/BrvVersionCheckResponse.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class BrvVersionsAPIProtocol;
class GatewayLogging;
class GatewayPrompts;
class GatewayUpdaterService;
class Settings;
struct GatewayLogEvent;

// Asks the cloud at start-up and then daily whether a newer gateway exists, and turns the answer
// into the update banner, a transfer-log event and, for a critical update, a prompt that can start
// an update check at once. While the checks keep failing it remembers since when, and after 30 days
// without a successful check it warns the user, at most once a day. Every time point it keeps is a
// setting, so the prompt's and the warning's limits and the 30 days go on across restarts. Lives on
// the GUI thread.
class GatewayVersionPolicyService : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;
    // Shows an alert modally and gives the position of the button chosen (from 0).
    using AlertPresenter = std::function<QCoro::Task<qsizetype>(GatewayAlert)>;

    static constexpr std::chrono::milliseconds defaultCheckInterval = std::chrono::hours(24);
    static constexpr double longOfflineThreshold = 2'592'000;   // seconds: 30 days
    static constexpr double criticalPromptThrottle = 21'600;    // seconds: 6 hours
    static constexpr double offlineWarningThrottle = 86'400;    // seconds: 1 day

    inline static const QString launchTrigger = QStringLiteral("launch");
    inline static const QString scheduledTrigger = QStringLiteral("scheduled_24h");

    // Nothing installs by itself here: the banners and the alert send the user to the check, which
    // shows the release's download page.
    inline static const QString criticalUpdateBanner =
        QStringLiteral("Critical update available. Choose Check for Updates… to get it.");
    inline static const QString nonCriticalUpdateBanner =
        QStringLiteral("A new Brivel Gateway version is available. Choose Check for Updates… to get it.");
    inline static const QString longOfflineBanner =
        QStringLiteral("Brivel Gateway has not checked for updates for over 30 days. Please connect to the internet.");
    static const GatewayAlert criticalUpdateAlert;   // "Check for Updates…" first, "Later" second
    static const GatewayAlert longOfflineAlert;

    // An empty clock is the system's.
    GatewayVersionPolicyService(std::shared_ptr<BrvVersionsAPIProtocol> versionsAPI, GatewayUpdaterService& updater,
                                Settings& settings, GatewayPrompts& prompts, GatewayLogging& logger, Clock clock = {},
                                std::chrono::milliseconds checkInterval = defaultCheckInterval,
                                QObject* parent = nullptr);
    ~GatewayVersionPolicyService() override;

    // The application object's one instance; throws when there is none.
    static GatewayVersionPolicyService& shared();

    // The application shell's alerts. Until one is set no alert shows, as if each was closed with
    // its last button.
    void setAlertPresenter(AlertPresenter presenter);

    // A check with the trigger "launch" now, then one with "scheduled_24h" an interval after the
    // launch check began and each later one an interval after the one before ended; once.
    void start();
    // One check; trigger is logged with it. Does nothing while another check runs, including while
    // the alert it raised is open. Catches and logs everything itself.
    QCoro::Task<> check(QString trigger);
    bool isChecking() const { return m_isChecking; }

private:
    QCoro::Task<> applyPolicy(BrvVersionCheckResponse answer);
    QCoro::Task<> promptCriticalUpdate();
    QCoro::Task<> showOfflineWarningIfNeeded(QDateTime now);
    QCoro::Task<qsizetype> present(GatewayAlert alert);
    QCoro::Task<> runScheduledCheck();
    void log(GatewayLogEvent event);

    std::shared_ptr<BrvVersionsAPIProtocol> m_versionsAPI;
    GatewayUpdaterService& m_updater;
    Settings& m_settings;
    GatewayPrompts& m_prompts;
    GatewayLogging& m_logger;
    Clock m_clock;
    AlertPresenter m_presenter;
    QTimer m_dailyTimer;
    bool m_hasStarted = false;
    bool m_isChecking = false;
};
