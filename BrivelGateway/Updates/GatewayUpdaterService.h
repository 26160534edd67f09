#pragma once

#include "BrivelGateway/Updates/GatewayUpdateCheckViewModel.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

class GatewayLogging;
class GatewayPrompts;
class Settings;
struct GatewayUpdateItem;

// The gateway's updates: reads the feed (GatewayUpdateFeed) once at start-up when automatic checks
// are on and whenever a check is asked for, logs every request, and turns a release newer than the
// running one into the update banner. It never downloads or installs anything: a check the user
// asked for shows its own dialog (updateCheck()), which offers the release's download page. Lives on
// the GUI thread.
class GatewayUpdaterService : public QObject {
    Q_OBJECT

public:
    inline static const QString manualMenuReason = QStringLiteral("manual_menu");
    inline static const QString criticalPolicyPromptReason = QStringLiteral("critical_policy_prompt");
    inline static const QString startupBackgroundReason = QStringLiteral("startup_background");

    // What differs from the installed application; what is left empty comes from the bundle.
    struct Options {
        std::optional<QUrl> feedUrl = std::nullopt;                // none: GatewayUpdateFeed::address()
        std::optional<QString> runningVersion = std::nullopt;      // none: the bundle's short version
        GatewayUpdateCheckViewModel::UrlOpener urlOpener = {};     // none: the desktop's
    };

    GatewayUpdaterService(Settings& settings, GatewayPrompts& prompts, GatewayLogging& logger,
                          const Options& options, QObject* parent = nullptr);
    GatewayUpdaterService(Settings& settings, GatewayPrompts& prompts, GatewayLogging& logger,
                          QObject* parent = nullptr);
    ~GatewayUpdaterService() override;

    // The application object's one instance; throws when there is none.
    static GatewayUpdaterService& shared();

    // "Update available: Brivel Gateway <version>. Choose Check for Updates…"
    static QString bannerText(const GatewayUpdateItem& item);

    // Logs "updater_started" and, when automatic checks are on, asks for a background check, once;
    // later calls do nothing.
    void start();
    // A check the user asked for (reason is logged with it): starts the updater first when needed,
    // then emits updateCheckShown() and joins the check under way or begins one.
    void checkForUpdates(const QString& reason);

    bool hasStarted() const { return m_hasStarted; }
    bool isChecking() const { return m_isChecking; }
    // The dialog of the checks the user asked for.
    GatewayUpdateCheckViewModel* updateCheck() { return &m_updateCheck; }

signals:
    // The user asked for a check: show the update dialog over updateCheck(), or bring it forward.
    void updateCheckShown();

private:
    QCoro::Task<> runCheck(QString reason);   // catches and logs everything itself
    void logCheckRequested(const QString& reason);
    void logCheckFailed(const QString& reason, const std::exception_ptr& failure);

    Settings& m_settings;
    GatewayPrompts& m_prompts;
    GatewayLogging& m_logger;
    const QUrl m_feedUrl;
    const QString m_runningVersion;
    GatewayUpdateCheckViewModel m_updateCheck;
    bool m_hasStarted = false;
    bool m_isChecking = false;
    bool m_userWaiting = false;   // the dialog waits for the check under way
};
