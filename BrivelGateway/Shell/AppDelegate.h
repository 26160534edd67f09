#pragma once

#include "BrivelGateway/App/DashboardWindowController.h"
#include "BrivelGateway/App/GatewayAlert.h"
#include "BrivelGateway/Shell/GatewayBugReportWindowController.h"
#include "BrivelGateway/Shell/GatewaySetupWizardWindowController.h"
#include "BrivelGateway/Shell/PreferencesWindowController.h"
#include "BrivelGateway/WindowKit/ReusableWindow.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class BrivelAuthViewModel;
class GatewayAlerts;
class GatewayAppState;
class GatewayApplication;
class GatewayAutoDeleteCleanupServicing;
class NotificationCenter;
class Settings;
class StatusBarController;
class Store;

// The application shell: owns the window controllers and the tray icon, starts the services once the
// application has launched, opens the windows the application's notifications ask for, shows the
// listener's errors, and keeps the hourly retention clean-up going. While the first-time setup is
// required, nothing but the setup wizard opens: every other window request, and every activation of
// the application, brings the blocking wizard instead. Lives on the GUI thread.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    struct Services {
        NotificationCenter& notifications;
        Settings& settings;
        Store& store;
        GatewayAutoDeleteCleanupServicing& cleanup;
        GatewayAppState& appState;
        BrivelAuthViewModel& auth;
        static Services of(GatewayApplication& application);
    };

    struct Options {
        // Whether the desktop shows tray icons; without one the dashboard opens at start and its menus
        // carry the popover's actions. Empty: asked of the desktop.
        std::function<bool()> isTrayAvailable;
        std::chrono::milliseconds periodicCleanupInterval = std::chrono::hours(1);
        GatewayAlerts* alerts = nullptr;   // none: message boxes
        // What each window shows.
        WindowContentFactory dashboardContent;
        WindowContentFactory preferencesContent;
        // Turns the shown preferences window to the listener's settings; none: it shows what it shows.
        std::function<void(QWidget& preferencesWindow)> showListenerSettings;
        GatewayBugReportWindowController::ContentFactory bugReportContent;
        GatewaySetupWizardWindowController::ContentFactory setupWizardContent;
        // Starts what checks for a newer version before the listener starts; none: nothing to start.
        std::function<void()> startUpdateServices;
        // A check for a newer version the user asked for, with its reason; none: nothing to check.
        std::function<void(const QString& reason)> checkForUpdates;
        // The version this gateway runs; none: the bundle's.
        std::optional<QString> runningVersion;
    };

    inline static const QString dimseErrorTitle = QStringLiteral("DIMSE Listener Error");
    // Told once a run when the dashboard closes on a desktop without a tray.
    inline static const QString keepsRunningTitle = QStringLiteral("Brivel Gateway Keeps Running");
    inline static const QString keepsRunningText =
        QStringLiteral("Brivel Gateway goes on receiving studies and uploading them while this window is closed. "
                       "To open it again, start Brivel Gateway again from your applications menu.");
    // The listener error's second button: the preferences, on the listener's settings.
    inline static const QString openListenerSettingsButton = QStringLiteral("Open Listener Settings");
    static GatewayAlert dimseErrorAlert(const QString& message);
    static GatewayAlert keepsRunningAlert();
    inline static const QString dimseErrorFallback = QStringLiteral("Failed to start DIMSE listener.");
    inline static const QString launchReason = QStringLiteral("app_launch");
    inline static const QString periodicCleanupReason = QStringLiteral("periodic_1h");
    inline static const QString manualUpdateReason = QStringLiteral("manual_menu");
    inline static const QString updateNoticeTitle = QStringLiteral("Brivel Gateway Update");

    AppDelegate(Services services, Options options, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The launch: the tray icon, the observers, the queued start of the services, an upload and a
    // clean-up for the launch, and the hourly clean-up.
    void applicationDidFinishLaunching();
    // Only the hourly clean-up stops; the rest ends with the application object.
    void applicationWillTerminate();

    void openDashboard();
    void openSignIn();
    void openPreferences();
    void openListenerSettings();
    void dashboardClosed();
    void openBugReport();
    void openSetupWizard();
    void checkForUpdates();
    void showDimseError(const QVariantMap& userInfo);
    // Without a tray no popover shows the update notice, so it is announced in an alert: the updater's
    // once for each version it offers, the version policy's once for each version this gateway runs,
    // across restarts too. The critical and long-offline notices come with alerts of their own.
    void announceUpdateNotice(const std::optional<QString>& notice);
    void enforceSetupWizardIfNeeded();

    StatusBarController* statusBarController() const { return m_statusBarController.get(); }
    DashboardWindowController& dashboardWindowController() { return m_dashboardWindowController; }
    PreferencesWindowController& preferencesWindowController() { return m_preferencesWindowController; }
    GatewayBugReportWindowController* bugReportWindowController() const { return m_bugReportWindowController.get(); }
    GatewaySetupWizardWindowController& setupWizardWindowController() { return *m_setupWizardWindowController; }
    bool isPeriodicCleanupRunning() const { return m_periodicCleanup.has_value(); }

private:
    void startServices();
    void showWindow(const std::function<void()>& show);
    [[nodiscard]] bool ensureSetupCompleted();
    void presentBlockingWizard();
    void scheduleBlockingWizard();
    void startPeriodicAutoDeleteCleanup();
    bool isTrayAvailable() const;

    Services m_services;
    Options m_options;
    GatewayAlerts& m_alerts;
    std::unique_ptr<StatusBarController> m_statusBarController;
    DashboardWindowController m_dashboardWindowController;
    PreferencesWindowController m_preferencesWindowController;
    std::unique_ptr<GatewayBugReportWindowController> m_bugReportWindowController;
    std::unique_ptr<GatewaySetupWizardWindowController> m_setupWizardWindowController;
    std::optional<QTimer> m_periodicCleanup;
    bool m_toldDashboardCloses = false;
};
