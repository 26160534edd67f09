/*
 * The application delegate. After launch it subscribes window and update requests to handlers,
 * watches activation and quit, and on platforms without a tray announces update notices by alert.
 * It then queues the service start and asks for an upload and a cleanup. Every way into a window
 * first checks whether setup is required; if it is, the request is dropped and the blocking setup
 * wizard is presented instead, usually through a queued call. A single-shot timer repeats the
 * auto-delete cleanup until the application quits.
 */
#include "BrivelGateway/Shell/AppDelegate.h"

#include "BrivelGateway/App/GatewayAlerts.h"
#include "BrivelGateway/App/GatewayAppState.h"
#include "BrivelGateway/Shell/GatewayApplication.h"
#include "BrivelGateway/Shell/GatewayApplicationMenu.h"
#include "BrivelGateway/App/GatewaySetupRequirement.h"
#include "BrivelGateway/Updates/GatewayVersionPolicyService.h"
#include "BrivelGateway/Tray/StatusBarController.h"
#include "BrivelGateway/App/Store.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/Receive/StoreListenerService.h"
#include "BrivelGateway/Settings/Settings.h"
#include "BrivelGateway/Retention/GatewayAutoDeleteCleanupServicing.h"
#include "KorUtils/AppInfo.h"
#include "KorUtils/Concurrency/OnGuiThread.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QSystemTrayIcon>

AppDelegate::Services AppDelegate::Services::of(GatewayApplication& application)
{
    return {.notifications = application.notifications(),
            .settings = application.settings(),
            .store = application.store(),
            .cleanup = application.cleanupService(),
            .appState = application.appState(),
            .auth = application.authViewModel()};
}

// The setup wizard controller receives m_alerts while it is being built, so m_alerts must be
// initialised before that member. The menu and tray callbacks only read members when they are
// called.
AppDelegate::AppDelegate(Services services, Options options, QObject* parent)
    : QObject(parent),
      m_services(services),
      m_options(std::move(options)),
      m_alerts(m_options.alerts ? *m_options.alerts : GatewayAlerts::standard()),
      m_dashboardWindowController(m_options.dashboardContent,
                                  [this](QMenuBar& bar) {
                                      // The tray check runs each time the menu bar is filled, not
                                      // when the delegate is constructed.
                                      GatewayApplicationMenu::fill(bar,
                                                                   {.notifications = m_services.notifications,
                                                                    .store = m_services.store,
                                                                    .settings = m_services.settings,
                                                                    .auth = m_services.auth,
                                                                    .alerts = m_alerts},
                                                                   !isTrayAvailable());
                                  },
                                  [this] { dashboardClosed(); }),
      m_preferencesWindowController(m_options.preferencesContent),
      m_setupWizardWindowController(std::make_unique<GatewaySetupWizardWindowController>(
          m_options.setupWizardContent, m_services.settings, m_services.notifications, m_alerts,
          [this] { return isTrayAvailable(); }))
{
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    m_statusBarController = std::make_unique<StatusBarController>();

    // The observers go with this object; they hop to the GUI thread when posted elsewhere.
    const QPointer<AppDelegate> self(this);
    // Each observer maps one notification name to a member function that takes no arguments; the
    // notification's payload is ignored.
    const auto observe = [this, self](const QString& name, void (AppDelegate::*handler)()) {
        m_services.notifications.addObserver(name, this, [self, handler](const QVariantMap&) {
            onGuiThread(self, [handler](AppDelegate& delegate) { (delegate.*handler)(); });
        });
    };
    observe(NotificationNames::openDashboard, &AppDelegate::openDashboard);
    observe(NotificationNames::openSignIn, &AppDelegate::openSignIn);
    observe(NotificationNames::openPreferences, &AppDelegate::openPreferences);
    observe(NotificationNames::openBugReport, &AppDelegate::openBugReport);
    observe(NotificationNames::openSetupWizard, &AppDelegate::openSetupWizard);
    observe(NotificationNames::checkForUpdatesRequested, &AppDelegate::checkForUpdates);
    // This observer is registered on its own because it needs the payload. The user info is copied
    // into the GUI-thread call.
    m_services.notifications.addObserver(NotificationNames::storeListenerError, this,
                                         [self](const QVariantMap& userInfo) {
                                             onGuiThread(self, [userInfo](AppDelegate& delegate) {
                                                 delegate.showDimseError(userInfo);
                                             });
                                         });
    // Every time the application becomes active, the setup requirement is checked again, so a
    // blocking wizard that was dismissed comes back.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            enforceSetupWizardIfNeeded();
    });
    // On quit, only the periodic cleanup timer is torn down.
    connect(qGuiApp, &QGuiApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
    if (!isTrayAvailable()) {
        // Queued: a notice is set while its check is still running, which an alert would hold up. Each
        // notice as it was set, as the next one may replace it before the queue comes round.
        GatewayPrompts* prompts = m_services.appState.prompts();
        // The notice is read when the call is queued, not when it runs. For example, if notice A
        // is set and then replaced by B, both A and B are announced.
        const auto announceLater = [this, prompts] {
            QMetaObject::invokeMethod(
                this, [this, notice = prompts->updateBannerMessage()] { announceUpdateNotice(notice); },
                Qt::QueuedConnection);
        };
        connect(prompts, &GatewayPrompts::changed, this, announceLater);
        // Called once straight away, so a notice set before the connection existed is still
        // announced.
        announceLater();
    }

    // Queued, so the upload, the cleanup request and the periodic timer below are started before
    // startServices runs.
    QMetaObject::invokeMethod(this, &AppDelegate::startServices, Qt::QueuedConnection);
    m_services.store.triggerUpload(launchReason);
    m_services.cleanup.requestCleanup(launchReason);
    startPeriodicAutoDeleteCleanup();
}

void AppDelegate::applicationWillTerminate()
{
    // Destroying the timer stops any further periodic requests. The timeout handler checks
    // m_periodicCleanup before restarting the timer.
    m_periodicCleanup.reset();
}

void AppDelegate::startServices()
{
    if (m_options.startUpdateServices)
        m_options.startUpdateServices();
    // While setup is required, the listener is not started and the dashboard is not shown; the
    // wizard is presented directly.
    if (isGatewaySetupRequired(m_services.settings)) {
        presentBlockingWizard();
        return;
    }
    m_services.store.listenerService().startListening();
    // Without a tray icon the dashboard is the way in.
    if (!isTrayAvailable())
        m_dashboardWindowController.show();
}

// Without a tray icon a closed dashboard leaves nothing on screen: the first close of a run says that
// the gateway goes on, and how the window comes back.
void AppDelegate::dashboardClosed()
{
    // With a tray, or once per run, closing the dashboard says nothing.
    if (isTrayAvailable() || m_toldDashboardCloses)
        return;
    m_toldDashboardCloses = true;
    // Queued, so the modal alert opens after the close has finished rather than inside the close
    // callback.
    QMetaObject::invokeMethod(
        this,
        [this] {
            static_cast<void>(m_alerts.runModal(keepsRunningAlert()));
        },
        Qt::QueuedConnection);
}

void AppDelegate::openDashboard()
{
    showWindow([this] { m_dashboardWindowController.show(); });
}

void AppDelegate::openPreferences()
{
    showWindow([this] { m_preferencesWindowController.show(); });
}

void AppDelegate::openSignIn()
{
    // A sign-in request made during required setup is turned into the blocking wizard; the sign-in
    // sheet is not shown later.
    if (isGatewaySetupRequired(m_services.settings)) {
        scheduleBlockingWizard();
        return;
    }
    m_dashboardWindowController.show();
    // The dashboard shows the sign-in sheet once it has been built.
    GatewayAppState& state = m_services.appState;
    // Queued until after show(), so the sheet is set once the dashboard exists. The state
    // reference outlives the call.
    QMetaObject::invokeMethod(
        this, [&state] { state.prompts()->setShowSignInSheet(true); }, Qt::QueuedConnection);
}

void AppDelegate::openBugReport()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The setup check runs when the queued call executes, not when the request is made.
            if (!ensureSetupCompleted())
                return;
            // The bug report controller is built on first use and kept for the rest of the run.
            if (!m_bugReportWindowController)
                m_bugReportWindowController =
                    std::make_unique<GatewayBugReportWindowController>(m_options.bugReportContent);
            m_bugReportWindowController->show();
        },
        Qt::QueuedConnection);
}

void AppDelegate::openSetupWizard()
{
    // The wizard is blocking only while setup is required; otherwise it opens as an ordinary
    // window.
    QMetaObject::invokeMethod(
        this, [this] { m_setupWizardWindowController->present(isGatewaySetupRequired(m_services.settings)); },
        Qt::QueuedConnection);
}

void AppDelegate::checkForUpdates()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_options.checkForUpdates)
                m_options.checkForUpdates(manualUpdateReason);
        },
        Qt::QueuedConnection);
}

void AppDelegate::showDimseError(const QVariantMap& userInfo)
{
    // The wizard reports the listener's problems itself.
    if (m_setupWizardWindowController->isWindowVisible())
        return;
    const QVariant message = userInfo.value(NotificationNames::messageKey);
    // Any payload that is not a string shows the fallback text.
    const QString text = message.typeId() == QMetaType::QString ? message.toString() : dimseErrorFallback;
    const int chosen = m_alerts.runModal(dimseErrorAlert(text));
    // Index 1 is openListenerSettingsButton. Index 0, OK, is also the cancel choice, so dismissing
    // the alert does nothing.
    if (chosen == 1)
        openListenerSettings();
}

GatewayAlert AppDelegate::dimseErrorAlert(const QString& message)
{
    return {.messageText = dimseErrorTitle,
            .informativeText = message,
            .buttons = {QStringLiteral("OK"), openListenerSettingsButton},
            .style = QMessageBox::Warning,
            .cancelButton = 0};
}

GatewayAlert AppDelegate::keepsRunningAlert()
{
    return {.messageText = keepsRunningTitle,
            .informativeText = keepsRunningText,
            .buttons = {QStringLiteral("OK")},
            .style = QMessageBox::Information};
}

void AppDelegate::openListenerSettings()
{
    openPreferences();
    // openPreferences may only schedule the wizard, so the window can be missing; the listener
    // page is shown only when the window and the hook both exist.
    if (QWidget* window = m_preferencesWindowController.window(); window && m_options.showListenerSettings)
        m_options.showListenerSettings(*window);
}

void AppDelegate::announceUpdateNotice(const std::optional<QString>& notice)
{
    // Missing notices, the critical update banner and the long-offline banner never produce an
    // alert here.
    if (!notice || *notice == GatewayVersionPolicyService::criticalUpdateBanner
        || *notice == GatewayVersionPolicyService::longOfflineBanner)
        return;
    // The two notices replace each other in the banner: each is remembered apart, or they would take
    // turns at every launch.
    const bool fromPolicy = *notice == GatewayVersionPolicyService::nonCriticalUpdateBanner;
    Published<std::optional<QString>>& announced = fromPolicy ? m_services.settings.gatewayPolicyNoticeAnnouncedVersion
                                                              : m_services.settings.gatewayUpdateNoticeLastAnnounced;
    // The policy notice is keyed by running version, so it is announced once per version. Any
    // other notice is keyed by its text, so the same text is announced once however often it is
    // set.
    const QString key = fromPolicy ? m_options.runningVersion.value_or(AppInfo::version()) : *notice;
    if (announced.value() == key)
        return;
    announced = key;   // before the alert, which may stay open long
    static_cast<void>(m_alerts.runModal({.messageText = updateNoticeTitle,
                                         .informativeText = *notice,
                                         .buttons = {QStringLiteral("OK")},
                                         .style = QMessageBox::Information}));
}

void AppDelegate::enforceSetupWizardIfNeeded()
{
    if (isGatewaySetupRequired(m_services.settings))
        presentBlockingWizard();
}

void AppDelegate::showWindow(const std::function<void()>& show)
{
    // A request made while setup is required is not kept for later.
    if (isGatewaySetupRequired(m_services.settings))
        scheduleBlockingWizard();
    else
        show();
}

bool AppDelegate::ensureSetupCompleted()
{
    if (!isGatewaySetupRequired(m_services.settings))
        return true;
    scheduleBlockingWizard();
    return false;
}

void AppDelegate::presentBlockingWizard()
{
    // present(true) shows the wizard in its blocking form.
    m_setupWizardWindowController->present(true);
}

void AppDelegate::scheduleBlockingWizard()
{
    QMetaObject::invokeMethod(this, &AppDelegate::presentBlockingWizard, Qt::QueuedConnection);
}

void AppDelegate::startPeriodicAutoDeleteCleanup()
{
    // A second call keeps the timer that is already running.
    if (m_periodicCleanup)
        return;
    // One interval after each request, not on a fixed clock.
    QTimer& timer = m_periodicCleanup.emplace();
    timer.setSingleShot(true);
    timer.setInterval(m_options.periodicCleanupInterval);
    // Cleanup is requested before the timer restarts, and the restart is skipped if the timer was
    // torn down in the meantime.
    connect(&timer, &QTimer::timeout, this, [this] {
        m_services.cleanup.requestCleanup(periodicCleanupReason);
        if (m_periodicCleanup)
            m_periodicCleanup->start();
    });
    timer.start();
}

bool AppDelegate::isTrayAvailable() const
{
    // The options hook, when set, takes precedence over Qt's own tray query.
    return m_options.isTrayAvailable ? m_options.isTrayAvailable() : QSystemTrayIcon::isSystemTrayAvailable();
}
