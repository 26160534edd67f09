/*
 * Checks AppDelegate against a real GatewayApplication built in a test home. It covers which
 * window each open request shows and how the setup rule blocks them, what launch starts and in
 * what order, and the periodic cleanup timer. It also covers listener error alerts, the dashboard
 * menus with and without a tray, and once-per-version update notices. SetUp builds the application
 * with a free loopback port, and each test makes delegates through makeDelegate, which swaps in a
 * recording cleanup service, scripted alerts and a switchable tray probe. Much delegate work is
 * posted to the event loop, so tests drain it with runQueued before checking windows.
 */
#include "BrivelGateway/Shell/AppDelegate.h"

#include "BrivelGateway/App/GatewayAlerts.h"
#include "BrivelGateway/App/GatewaySetupRequirement.h"
#include "BrivelGateway/Shell/GatewayApplication.h"
#include "BrivelGateway/Updates/GatewayVersionPolicyService.h"
#include "BrivelGateway/Settings/Settings.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/Preferences/BrivelGatewaySettingsView.h"
#include "BrivelGateway/Receive/StoreListenerService.h"
#include "BrivelGateway/Retention/GatewayAutoDeleteCleanupServicing.h"
#include "tests/BrivelGateway/Receive/ListenerSettingsForTests.h"
#include "tests/support/Eventually.h"
#include "tests/support/RecordingLogger.h"
#include "tests/support/TestHome.h"
#include "tests/support/UserCloseRequest.h"

#include <QApplication>
#include <QFile>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

using namespace std::chrono_literals;

namespace {

// Cleanup service that only records the reason of each request, so tests can count launch and
// periodic requests by their reason text.
class RecordingCleanup final : public GatewayAutoDeleteCleanupServicing {
public:
    // Every request in these tests is expected to carry no correlation id; a request with one
    // fails the running test but is still recorded.
    void requestCleanup(QString reason, std::optional<QString> correlationId) override
    {
        EXPECT_EQ(correlationId, std::nullopt);
        std::lock_guard lock(m_mutex);
        m_reasons << reason;
    }
    // Returns a copy taken under the lock, so a test can inspect it while the periodic timer keeps
    // adding reasons.
    QStringList reasons() const
    {
        std::lock_guard lock(m_mutex);
        return m_reasons;
    }

private:
    // Mutable so that the const reasons() can still take the lock; both reader and writer lock it.
    mutable std::mutex m_mutex;
    QStringList m_reasons;
};

// Answers every alert at once, with its first button unless told another.
class AnsweringAlerts final : public GatewayAlerts {
public:
    // Shows no dialog: the alert is kept for later checks and the preset answer is returned as the
    // index of the chosen button, so 1 picks the second button, for example Cancel or Open
    // Listener Settings.
    int runModal(const Alert& alert) override
    {
        alerts << alert;
        return answer;
    }
    int answer = 0;
    // Title and text are joined with a bar so a test can check the title with a prefix match on
    // one string.
    void showAbout(const QString& title, const QString& text) override { abouts << title + QLatin1Char('|') + text; }

    QList<Alert> alerts;
    QStringList abouts;
};

// Each test gets a fresh application in its own home; delegates made in a loop share that
// application, its settings and its prompts.
class AppDelegateTest : public ::testing::Test {
protected:
    TestHome home;
    RecordingLogger logger;
    RecordingCleanup cleanup;
    AnsweringAlerts alerts;
    // Read through the lambda that makeDelegate installs, so a test must set it before the
    // delegate asks for it; it is read on each call, not copied.
    bool trayAvailable = true;
    std::unique_ptr<GatewayApplication> application;

    // The application is built with every path inside the test home and with network announcement
    // off, so no test touches shared files or the network.
    void SetUp() override
    {
        GatewayApplication::Options options;
        options.defaultsPath = home.filePath(QStringLiteral("defaults.json"));
        options.databasePath = home.filePath(QStringLiteral("data/BrivelGateway.sqlite"));
        options.storageRoot = home.filePath(QStringLiteral("Orlun Data"));
        options.logger = &logger;
        options.announceOnNetwork = false;
        application = std::make_unique<GatewayApplication>(options);
        // Binding to loopback keeps the listener that some launches start reachable only from this
        // machine.
        application->store().listenerService().setBindAddress(QStringLiteral("127.0.0.1"));
        // Listening on port 0 makes the system pick a free port; the probe closes when SetUp
        // returns, which frees that port for the gateway's listener, saved to the defaults file.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        saveListenerForTests(application->defaults(), probe.serverPort());
    }
    // Hides every top-level window so the next case's visibleWindows sees only what it opens;
    // tests that loop over cases also call it by hand between cases.
    void TearDown() override
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            window->hide();
    }

    // Takes the application's own services but replaces the cleanup service with the recording
    // one. The tray probe and alerts in the options are always overwritten, so callers set only
    // the other options.
    std::unique_ptr<AppDelegate> makeDelegate(AppDelegate::Options options = {})
    {
        AppDelegate::Services services = AppDelegate::Services::of(*application);
        options.isTrayAvailable = [this] { return trayAvailable; };
        options.alerts = &alerts;
        return std::make_unique<AppDelegate>(
            AppDelegate::Services{services.notifications, services.settings, services.store, cleanup,
                                  services.appState, services.auth},
            std::move(options));
    }
    // The tests use (false, 0) and (true, 0) as setup still required and (true, 1) as setup
    // complete.
    void setSetup(bool completed, qint64 version)
    {
        application->settings().gatewaySetupCompleted = completed;
        application->settings().gatewaySetupVersion = version;
    }
    // Runs what the delegate queued, and what that queued in turn.
    static void runQueued()
    {
        // Three passes run a chain of up to three posted events, each posting the next; a longer
        // chain would be left pending.
        for (int round = 0; round < 3; ++round)
            QCoreApplication::sendPostedEvents();
    }
    static QList<QWidget*> visibleWindows()
    {
        QList<QWidget*> visible;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // Only visible top-level windows count, so a hidden wizard or dashboard from an
            // earlier case is ignored.
            if (window->isVisible() && window->isWindow())
                visible << window;
        }
        return visible;
    }
    static QStringList menuTexts(QMenu& menu)
    {
        QStringList texts;
        // Separators become a dash, so an expected menu list shows where each separator falls.
        for (QAction* action : menu.actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }
};

using Request = void (AppDelegate::*)();

// The bug report controller may not exist yet, so this yields null instead of dereferencing it.
QWidget* bugReportWindow(AppDelegate& delegate)
{
    return delegate.bugReportWindowController() ? delegate.bugReportWindowController()->window() : nullptr;
}

} // namespace

// Each of four window requests, under each of two setup states that still require setup, must show
// only the blocking wizard and must not raise the sign-in sheet.
TEST_F(AppDelegateTest, WhileSetupIsRequiredEveryWindowRequestShowsOnlyTheBlockingWizard)
{
    const struct {
        const char* name;
        Request request;
    } requests[] = {
        {"dashboard", &AppDelegate::openDashboard},
        {"preferences", &AppDelegate::openPreferences},
        {"sign-in", &AppDelegate::openSignIn},
        {"bug report", &AppDelegate::openBugReport},
    };
    const struct {
        const char* name;
        bool completed;
        qint64 version;
    } setups[] = {{"never completed", false, 0}, {"completed by version 0", true, 0}};
    for (const auto& setup : setups) {
        for (const auto& r : requests) {
            SCOPED_TRACE(std::string(setup.name) + ", " + r.name);
            setSetup(setup.completed, setup.version);
            // A fresh delegate per case, so no window or controller from the previous case carries
            // over.
            const std::unique_ptr<AppDelegate> delegate = makeDelegate();
            ((*delegate).*r.request)();
            runQueued();
            QWidget* wizard = delegate->setupWizardWindowController().window();
            ASSERT_NE(wizard, nullptr);
            EXPECT_EQ(visibleWindows(), QList<QWidget*>{wizard}) << "the wizard and nothing else";
            EXPECT_TRUE(delegate->setupWizardWindowController().isBlockingPresentation());
            // A sign-in request under the setup rule does not leave the sign-in sheet flag set for
            // later.
            EXPECT_FALSE(application->appState().prompts()->showSignInSheet());

            // The request is not kept: once setup is complete, nothing opens by itself.
            wizard->hide();
            // Completing setup and draining the queue proves the blocked request was dropped, not
            // deferred.
            setSetup(true, 1);
            runQueued();
            EXPECT_TRUE(visibleWindows().isEmpty());
        }
    }
}

// With setup complete each request shows exactly one window; sign-in opens the dashboard and sets
// the sign-in sheet flag.
TEST_F(AppDelegateTest, WithSetupCompleteEachRequestShowsItsWindow)
{
    const struct {
        const char* name;
        Request request;
        std::function<QWidget*(AppDelegate&)> window;
        bool signInSheet;
    } cases[] = {
        {"dashboard", &AppDelegate::openDashboard,
         [](AppDelegate& delegate) { return delegate.dashboardWindowController().window(); }, false},
        {"preferences", &AppDelegate::openPreferences,
         [](AppDelegate& delegate) { return delegate.preferencesWindowController().window(); }, false},
        {"sign-in", &AppDelegate::openSignIn,
         [](AppDelegate& delegate) { return delegate.dashboardWindowController().window(); }, true},
        {"bug report", &AppDelegate::openBugReport, bugReportWindow, false},
    };
    setSetup(true, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The prompts object belongs to the shared application, so the flag is reset before each
        // case to tell which request set it.
        application->appState().prompts()->setShowSignInSheet(false);
        const std::unique_ptr<AppDelegate> delegate = makeDelegate();
        ((*delegate).*c.request)();
        runQueued();
        QWidget* window = c.window(*delegate);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(visibleWindows(), QList<QWidget*>{window});
        EXPECT_EQ(application->appState().prompts()->showSignInSheet(), c.signInSheet);
        window->hide();
    }
}

// An explicit wizard request always shows it, blocking only while setup is required; an activation
// shows it only when setup is required, and then blocking.
TEST_F(AppDelegateTest, TheSetupWizardRequestAndEachActivationFollowTheSetupRule)
{
    const struct {
        const char* name;
        Request request;
        bool completed;
        bool shown;
        bool blocking;
    } cases[] = {
        {"wizard asked for, setup required", &AppDelegate::openSetupWizard, false, true, true},
        {"wizard asked for, setup complete", &AppDelegate::openSetupWizard, true, true, false},
        {"activation, setup required", &AppDelegate::enforceSetupWizardIfNeeded, false, true, true},
        {"activation, setup complete", &AppDelegate::enforceSetupWizardIfNeeded, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setSetup(c.completed, 1);
        const std::unique_ptr<AppDelegate> delegate = makeDelegate();
        ((*delegate).*c.request)();
        runQueued();
        GatewaySetupWizardWindowController& wizard = delegate->setupWizardWindowController();
        EXPECT_EQ(wizard.isWindowVisible(), c.shown);
        // Blocking is checked only for a shown wizard, because a hidden one has no presentation to
        // test.
        if (c.shown) {
            EXPECT_EQ(wizard.isBlockingPresentation(), c.blocking);
        }
        // The wizard's window may be null when it was never presented, so it is hidden only if it
        // exists.
        if (wizard.window())
            wizard.window()->hide();
    }
}

// Launch asks for cleanup with reason app_launch and for an upload whatever the setup state; both
// are checked before the queue runs, so they happen inside applicationDidFinishLaunching.
TEST_F(AppDelegateTest, TheLaunchAsksForAnUploadAndACleanUpWhateverTheSetup)
{
    for (const bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "setup complete" : "setup required");
        setSetup(complete, 1);
        // Cleared per case, so the upload count belongs to this launch alone.
        logger.clear();
        const std::unique_ptr<AppDelegate> delegate = makeDelegate();
        delegate->applicationDidFinishLaunching();
        EXPECT_EQ(cleanup.reasons().last(), QStringLiteral("app_launch"));
        const QList<GatewayLogEvent> uploads = logger.eventsOf(GatewayLogAction::uploadRunRequested);
        // The store itself drops an upload request while setup is required.
        ASSERT_EQ(uploads.size(), complete ? 1 : 0);
        if (complete) {
            EXPECT_EQ(uploads.first().details->value(QStringLiteral("trigger")), QStringLiteral("app_launch"));
        }
        // The periodic cleanup timer and the status bar controller both exist right after launch,
        // in either setup state.
        EXPECT_TRUE(delegate->isPeriodicCleanupRunning());
        EXPECT_NE(delegate->statusBarController(), nullptr);
        // Draining runs the queued start; the listener is then stopped so the next case's launch
        // can bind the same port.
        runQueued();
        application->store().listenerService().stopListening();
    }
}

// Update services start before the listener, and the listener starts only with setup complete;
// without a tray and with setup complete the dashboard opens instead.
TEST_F(AppDelegateTest, TheStartStartsTheListenerOnlyOnceSetupIsComplete)
{
    const struct {
        const char* name;
        bool completed;
        bool tray;
        bool listening;
        bool wizard;
        bool dashboard;
    } cases[] = {
        {"setup required", false, true, false, true, false},
        {"setup required, no tray", false, false, false, true, false},
        {"setup complete", true, true, true, false, false},
        {"setup complete, no tray: the dashboard opens", true, false, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setSetup(c.completed, 1);
        trayAvailable = c.tray;
        // Left empty until the hook runs, so an empty value means not yet called and false means
        // called while not listening.
        std::optional<bool> listeningWhenUpdatesStarted;
        AppDelegate::Options options;
        options.startUpdateServices = [&] {
            listeningWhenUpdatesStarted = application->store().listenerService().isListening();
        };
        const std::unique_ptr<AppDelegate> delegate = makeDelegate(std::move(options));
        delegate->applicationDidFinishLaunching();
        EXPECT_FALSE(listeningWhenUpdatesStarted) << "the start waits for the event loop";
        // After draining, the recorded false shows the update hook ran before the listener began
        // listening.
        runQueued();
        EXPECT_EQ(listeningWhenUpdatesStarted, false) << "updates start first";
        EXPECT_EQ(application->store().listenerService().isListening(), c.listening);
        EXPECT_EQ(delegate->setupWizardWindowController().isWindowVisible(), c.wizard);
        if (c.wizard) {
            EXPECT_TRUE(delegate->setupWizardWindowController().isBlockingPresentation());
        }
        QMainWindow* dashboard = delegate->dashboardWindowController().window();
        // A dashboard that was never created counts as not visible.
        EXPECT_EQ(dashboard && dashboard->isVisible(), c.dashboard);
        application->store().listenerService().stopListening();
        // Hides this case's windows so the next case's wizard and dashboard checks start from
        // nothing visible.
        TearDown();
    }
}

// With a 5 ms interval the periodic cleanup repeats; after the application quits, the timer stops
// and no more periodic requests arrive.
TEST_F(AppDelegateTest, TheHourlyCleanUpRunsAfterEachIntervalAndStopsOnQuit)
{
    AppDelegate::Options options;
    options.periodicCleanupInterval = 5ms;
    const std::unique_ptr<AppDelegate> delegate = makeDelegate(std::move(options));
    delegate->applicationDidFinishLaunching();
    // Counts only the periodic reason, so the launch request never adds to it.
    const auto periodic = [this] { return cleanup.reasons().count(QStringLiteral("periodic_1h")); };
    ASSERT_TRUE(eventually([&] { return periodic() >= 3; }));
    // The launch request comes before any periodic one in the record.
    EXPECT_EQ(cleanup.reasons().first(), QStringLiteral("app_launch"));

    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();   // ends with aboutToQuit
    EXPECT_FALSE(delegate->isPeriodicCleanupRunning());
    // Taken after quit, so any later growth would come from a timer that did not stop.
    const qsizetype before = periodic();
    // 50 ms at a 5 ms interval spans ten intervals, enough for a running timer to fire several
    // more times; the spy waits at most 5000 ms for it.
    QTimer tenIntervals;
    tenIntervals.setSingleShot(true);
    QSignalSpy passed(&tenIntervals, &QTimer::timeout);
    tenIntervals.start(50ms);
    ASSERT_TRUE(passed.wait(5000));
    EXPECT_EQ(periodic(), before);
}

// The alert's informative text is the message value only when it is a string; a number, another
// key or no user information at all falls back to the fixed text.
TEST_F(AppDelegateTest, AListenerErrorShowsItsMessageOrTheFixedText)
{
    const struct {
        const char* name;
        QVariantMap userInfo;
        QString text;
    } cases[] = {
        {"a text", {{QStringLiteral("message"), QStringLiteral("Port 104 is already in use.")}},
         QStringLiteral("Port 104 is already in use.")},
        {"a number", {{QStringLiteral("message"), 104}}, QStringLiteral("Failed to start DIMSE listener.")},
        {"no message", {{QStringLiteral("other"), QStringLiteral("x")}},
         QStringLiteral("Failed to start DIMSE listener.")},
        {"no user information", {}, QStringLiteral("Failed to start DIMSE listener.")},
    };
    setSetup(true, 1);
    const std::unique_ptr<AppDelegate> delegate = makeDelegate();
    // Launched and drained first, so the delegate already observes listener errors when they are
    // posted.
    delegate->applicationDidFinishLaunching();
    runQueued();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, so a count of one means exactly one alert for this post, shown before
        // post returns.
        alerts.alerts.clear();
        application->notifications().post(NotificationNames::storeListenerError, c.userInfo);
        ASSERT_EQ(alerts.alerts.size(), 1);
        const GatewayAlerts::Alert& alert = alerts.alerts.first();
        EXPECT_EQ(alert.style, QMessageBox::Warning);
        EXPECT_EQ(alert.messageText, QStringLiteral("DIMSE Listener Error"));
        EXPECT_EQ(alert.informativeText, c.text);
        EXPECT_EQ(alert.buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("Open Listener Settings")}));
    }

    alerts.alerts.clear();
    // With the wizard presented, a listener error raises no alert from the delegate.
    delegate->setupWizardWindowController().present(false);
    application->notifications().post(NotificationNames::storeListenerError,
                                      {{QStringLiteral("message"), QStringLiteral("Port 104 is already in use.")}});
    EXPECT_TRUE(alerts.alerts.isEmpty()) << "the visible wizard reports listener problems itself";
    // Stopped so the listener started at launch does not outlive the test.
    application->store().listenerService().stopListening();
}

// With a tray the application menu has only About and Preferences; without one it also carries
// sign-in, listener, update, wizard and quit actions; the Help menu is the same either way.
TEST_F(AppDelegateTest, TheDashboardMenusCarryThePopoversActionsOnlyWithoutATray)
{
    const struct {
        const char* name;
        bool tray;
        QStringList applicationMenu;
    } cases[] = {
        {"tray", true,
         {QStringLiteral("About Brivel Gateway"), QStringLiteral("-"), QStringLiteral("Preferences…")}},
        {"no tray", false,
         {QStringLiteral("About Brivel Gateway"), QStringLiteral("-"), QStringLiteral("Preferences…"),
          QStringLiteral("-"), QStringLiteral("Sign in"), QStringLiteral("Start Listener"), QStringLiteral("-"),
          QStringLiteral("Check for Updates…"), QStringLiteral("Setup Wizard…"), QStringLiteral("-"),
          QStringLiteral("Quit Brivel Gateway")}},
    };
    setSetup(true, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        trayAvailable = c.tray;
        const std::unique_ptr<AppDelegate> delegate = makeDelegate();
        delegate->openDashboard();
        QMenuBar* bar = delegate->dashboardWindowController().window()->menuBar();
        const QList<QAction*> menus = bar->actions();
        // Exactly two top-level menus: the application menu and Help.
        ASSERT_EQ(menus.size(), 2);
        EXPECT_EQ(menus[0]->text(), QStringLiteral("Brivel Gateway"));
        EXPECT_EQ(menuTexts(*menus[0]->menu()), c.applicationMenu);
        EXPECT_EQ(menus[1]->text(), QStringLiteral("Help"));
        EXPECT_EQ(menuTexts(*menus[1]->menu()),
                  (QStringList{QStringLiteral("Email feedback"), QStringLiteral("Report a bug")}));
        // Index 2 is Preferences…, after About and its separator, in both cases, and it carries
        // Ctrl+Comma.
        EXPECT_EQ(menus[0]->menu()->actions()[2]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
        TearDown();
    }
}

// Each menu item posts its own notification exactly once; About goes straight to the alerts, and
// the listener item starts and stops the listener and relabels itself.
TEST_F(AppDelegateTest, TheMenuItemsPostTheirRequests)
{
    const struct {
        const char* item;
        QString name;
    } cases[] = {
        {"Preferences…", NotificationNames::openPreferences},
        {"Report a bug", NotificationNames::openBugReport},
        {"Sign in", NotificationNames::openSignIn},
        {"Check for Updates…", NotificationNames::checkForUpdatesRequested},
        {"Setup Wizard…", NotificationNames::openSetupWizard},
    };
    setSetup(true, 1);
    // No tray, so the menus carry the full item list, including Sign in, Check for Updates… and
    // Setup Wizard….
    trayAvailable = false;
    const std::unique_ptr<AppDelegate> delegate = makeDelegate();
    delegate->openDashboard();
    QList<QAction*> items;
    // All items of both menus are gathered into one list so each can be found by its text alone.
    for (QAction* menu : delegate->dashboardWindowController().window()->menuBar()->actions())
        items << menu->menu()->actions();
    // Receiver for the observers added below; it outlives the loop, and each observer is removed
    // after its case.
    QObject context;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        int posted = 0;
        // A fresh counter per case, so a count of one shows this item posted its own notification
        // once, before trigger returned.
        const int observer =
            application->notifications().addObserver(c.name, &context, [&posted](const QVariantMap&) { ++posted; });
        // The expected text is decoded from UTF-8 because items such as Preferences… hold a
        // non-ASCII ellipsis.
        const auto item = std::find_if(items.begin(), items.end(),
                                       [&](QAction* action) { return action->text() == QString::fromUtf8(c.item); });
        ASSERT_NE(item, items.end());
        (*item)->trigger();
        EXPECT_EQ(posted, 1);
        application->notifications().removeObserver(observer);
    }

    const auto about = std::find_if(items.begin(), items.end(), [](QAction* action) {
        return action->text() == QStringLiteral("About Brivel Gateway");
    });
    (*about)->trigger();
    // About is not posted as a notification; it reaches showAbout, whose recorded text begins with
    // the title and the bar.
    ASSERT_EQ(alerts.abouts.size(), 1);
    EXPECT_TRUE(alerts.abouts.first().startsWith(QStringLiteral("About Brivel Gateway|")));

    const auto listener = std::find_if(items.begin(), items.end(), [](QAction* action) {
        return action->text() == QStringLiteral("Start Listener");
    });
    // The item is labelled Start Listener at first because the dashboard was opened without a
    // launch, so nothing is listening yet.
    ASSERT_NE(listener, items.end());
    (*listener)->trigger();
    // Triggering toggles the listener, and the label then names the opposite action, so two
    // triggers return both to where they began.
    EXPECT_TRUE(application->store().listenerService().isListening());
    EXPECT_EQ((*listener)->text(), QStringLiteral("Stop Listener"));
    (*listener)->trigger();
    EXPECT_FALSE(application->store().listenerService().isListening());
    EXPECT_EQ((*listener)->text(), QStringLiteral("Start Listener"));
}

// A posted update request reaches the checkForUpdates hook with reason manual_menu, only after the
// queue runs.
TEST_F(AppDelegateTest, TheUpdateRequestReachesTheUpdaterAsTheUsersOwnCheck)
{
    QStringList reasons;
    AppDelegate::Options options;
    options.checkForUpdates = [&reasons](const QString& reason) { reasons << reason; };
    const std::unique_ptr<AppDelegate> delegate = makeDelegate(std::move(options));
    delegate->applicationDidFinishLaunching();
    // Drained first so launch work does not run inside the check below.
    runQueued();
    application->notifications().post(NotificationNames::checkForUpdatesRequested);
    EXPECT_TRUE(reasons.isEmpty()) << "the check waits for the event loop";
    runQueued();
    EXPECT_EQ(reasons, QStringList{QStringLiteral("manual_menu")});
}

// With a tray no notice is announced; without one each update notice text is announced once, even
// across delegates made on the same application; the critical banner is not announced under this
// title.
TEST_F(AppDelegateTest, WithoutATrayEachUpdateNoticeIsAnnouncedOnceAcrossRestarts)
{
    setSetup(true, 1);
    GatewayPrompts& prompts = *application->appState().prompts();
    const QString notice = QStringLiteral("Update available: Brivel Gateway 3.1. Choose Check for Updates…");
    const auto announced = [this] {
        QStringList texts;
        for (const GatewayAlert& alert : alerts.alerts) {
            if (alert.messageText == AppDelegate::updateNoticeTitle)
                texts << alert.informativeText;
        }
        return texts;
    };
    {
        trayAvailable = true;
        const std::unique_ptr<AppDelegate> delegate = makeDelegate();
        delegate->applicationDidFinishLaunching();
        prompts.setUpdateBannerMessage(notice);
        runQueued();
        EXPECT_TRUE(announced().isEmpty()) << "the popover shows it";
        application->store().listenerService().stopListening();
    }
    trayAvailable = false;
    for (const char* launch : {"first launch", "a restart"}) {
        SCOPED_TRACE(launch);
        // Cleared first so that setting the notice is a change the new delegate sees.
        prompts.setUpdateBannerMessage(std::nullopt);
        const std::unique_ptr<AppDelegate> delegate = makeDelegate();
        delegate->applicationDidFinishLaunching();
        prompts.setUpdateBannerMessage(notice);
        runQueued();
        // The same notice with a trailing space, set again, is not announced a second time.
        prompts.setUpdateBannerMessage(notice + QStringLiteral(" "));   // the daily check sets it again
        runQueued();
        // Two delegates each saw the notice, yet only the first announced it.
        EXPECT_EQ(announced(), QStringList{notice}) << "once for this version";
        application->store().listenerService().stopListening();
    }

    const std::unique_ptr<AppDelegate> delegate = makeDelegate();
    delegate->applicationDidFinishLaunching();
    // The critical banner raises no alert under the notice title, so the count stays at one.
    prompts.setUpdateBannerMessage(GatewayVersionPolicyService::criticalUpdateBanner);
    runQueued();
    EXPECT_EQ(announced().size(), 1) << "the critical update has its own prompt";
    // A different version's notice is new and is announced after the earlier one.
    const QString next = QStringLiteral("Update available: Brivel Gateway 3.2. Choose Check for Updates…");
    prompts.setUpdateBannerMessage(next);
    runQueued();
    EXPECT_EQ(announced(), (QStringList{notice, next}));
    application->store().listenerService().stopListening();
}

// Without a tray the updater's notice and the version policy's banner are each announced once per
// offered and running version, however many launches repeat them.
TEST_F(AppDelegateTest, WithoutATrayTheUpdatersAndThePolicysNoticesAreEachAnnouncedOncePerVersion)
{
    setSetup(true, 1);
    trayAvailable = false;
    GatewayPrompts& prompts = *application->appState().prompts();
    const auto updaterNotice = [](const char* version) {
        return QStringLiteral("Update available: Brivel Gateway %1. Choose Check for Updates…").arg(QLatin1String(version));
    };
    const auto announcedCount = [this] {
        return std::count_if(alerts.alerts.begin(), alerts.alerts.end(), [](const GatewayAlert& alert) {
            return alert.messageText == AppDelegate::updateNoticeTitle;
        });
    };
    // Each launch the updater's check and then the version policy's set the notice, each in a turn of its own.
    const auto launch = [&](const char* running, const char* offered) {
        prompts.setUpdateBannerMessage(std::nullopt);
        AppDelegate::Options options;
        // The running version is what the policy banner's once-only record follows.
        options.runningVersion = QString::fromLatin1(running);
        const std::unique_ptr<AppDelegate> delegate = makeDelegate(std::move(options));
        delegate->applicationDidFinishLaunching();
        runQueued();
        prompts.setUpdateBannerMessage(updaterNotice(offered));
        runQueued();
        prompts.setUpdateBannerMessage(GatewayVersionPolicyService::nonCriticalUpdateBanner);
        runQueued();
        application->store().listenerService().stopListening();
    };
    for (int count = 0; count < 3; ++count)
        launch("3.0", "3.1");
    // Three launches with the same versions give only two announcements: the first launch's
    // updater notice and policy banner.
    EXPECT_EQ(announcedCount(), 2) << "the updater's notice and the policy's, once each over three launches";

    launch("3.1", "3.2");
    // Offering 3.2 is a new updater notice and running 3.1 is a new version for the policy banner,
    // so both are announced: 2 plus 2 makes 4.
    EXPECT_EQ(announcedCount(), 4) << "a newer version offered, and a new running version told of the policy";
    launch("3.1", "3.2");
    // Repeating the same pair of versions adds nothing.
    EXPECT_EQ(announcedCount(), 4);
}

// Two banners set back to back before the queue runs are both announced, in order, so each change
// is caught, not only the final value.
TEST_F(AppDelegateTest, WithoutATrayANoticeSetAndReplacedInOneTurnIsStillAnnounced)
{
    setSetup(true, 1);
    trayAvailable = false;
    GatewayPrompts& prompts = *application->appState().prompts();
    const QString notice = QStringLiteral("Update available: Brivel Gateway 3.1. Choose Check for Updates…");
    const std::unique_ptr<AppDelegate> delegate = makeDelegate();
    delegate->applicationDidFinishLaunching();
    runQueued();
    prompts.setUpdateBannerMessage(notice);
    prompts.setUpdateBannerMessage(GatewayVersionPolicyService::nonCriticalUpdateBanner);
    runQueued();
    QStringList announced;
    for (const GatewayAlert& alert : alerts.alerts) {
        if (alert.messageText == AppDelegate::updateNoticeTitle)
            announced << alert.informativeText;
    }
    EXPECT_EQ(announced, (QStringList{notice, GatewayVersionPolicyService::nonCriticalUpdateBanner}));
    application->store().listenerService().stopListening();
}

// The wizard's content factory gets a context whose tray flag matches the desktop's tray probe.
TEST_F(AppDelegateTest, TheSetupWizardIsToldWhetherTheDesktopShowsATray)
{
    setSetup(false, 0);
    for (const bool tray : {true, false}) {
        SCOPED_TRACE(tray ? "with a tray" : "without a tray");
        trayAvailable = tray;
        // Stays empty if the factory is never called, which makes the check below fail.
        std::optional<bool> told;
        AppDelegate::Options options;
        options.setupWizardContent = [&told](const GatewaySetupWizardWindowController::ContentContext& context) {
            told = context.isTrayAvailable;
            // An empty widget is enough content; only the context handed in is checked.
            return std::make_unique<QWidget>();
        };
        const std::unique_ptr<AppDelegate> delegate = makeDelegate(std::move(options));
        delegate->applicationDidFinishLaunching();
        runQueued();
        EXPECT_EQ(told, tray);
    }
}

// During setup the blocking wizard is the only window. With a tray icon its menu quits the gateway;
// without one the wizard's close (its button, or the window manager's close key) asks whether to quit.
TEST_F(AppDelegateTest, ClosingTheBlockingWizardWithoutATrayAsksWhetherToQuit)
{
    // Version 0 and not completed, so each launch presents the blocking wizard.
    setSetup(false, 0);
    const struct {
        const char* name;
        bool tray;
        // The answer is a button index: 0 is Quit and 1 is Cancel.
        int answer;
        bool asked;
        bool quits;
    } cases[] = {
        {"without a tray, Quit", false, 0, true, true},
        {"without a tray, Cancel", false, 1, true, false},
        {"with a tray: nothing asked", true, 0, false, false},
    };
    // Reads the saved defaults file raw, or empty when it cannot be opened, so any write during
    // the close shows as a difference.
    const auto savedSettings = [this] {
        QFile file(home.filePath(QStringLiteral("defaults.json")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        trayAvailable = c.tray;
        alerts.alerts.clear();
        alerts.answer = c.answer;
        const std::unique_ptr<AppDelegate> delegate = makeDelegate();
        delegate->applicationDidFinishLaunching();
        runQueued();
        QWidget* wizard = delegate->setupWizardWindowController().window();
        // Launch and drain must have left the wizard on screen before the user's close is tried.
        ASSERT_TRUE(wizard && wizard->isVisible());
        const QByteArray settingsBefore = savedSettings();

        // Closed while the event loop runs, so that a quit ends it with its code; otherwise it ends with 2.
        bool closed = true;
        QObject context;
        // A Quit chosen inside the close ends the loop with 0 before the queued exit with 2 runs,
        // so the code from exec tells whether the gateway quit.
        QTimer::singleShot(0, &context, [&] {
            closed = closeAsTheUser(*wizard);
            QMetaObject::invokeMethod(&context, [] { QCoreApplication::exit(2); }, Qt::QueuedConnection);
        });
        EXPECT_EQ(QCoreApplication::exec(), c.quits ? 0 : 2);
        EXPECT_FALSE(closed) << "the wizard itself never closes while setup is required";
        if (!c.quits) {
            // On Cancel, or with a tray, the same wizard window stays up, not a fresh one.
            EXPECT_EQ(delegate->setupWizardWindowController().window(), wizard) << "left as it was";
            EXPECT_TRUE(wizard->isVisible());
        }
        EXPECT_EQ(savedSettings(), settingsBefore) << "nothing is saved";
        // Neither answer marks setup done.
        EXPECT_TRUE(isGatewaySetupRequired(application->settings()));

        ASSERT_EQ(alerts.alerts.size(), c.asked ? 1 : 0);
        if (c.asked) {
            const GatewayAlert& asked = alerts.alerts.first();
            EXPECT_EQ(asked.messageText, QStringLiteral("Quit Brivel Gateway?"));
            EXPECT_EQ(asked.buttons, (QStringList{QStringLiteral("Quit"), QStringLiteral("Cancel")}));
            // Builds the real message box for the recorded alert to check its keyboard buttons,
            // which the answering alerts never show.
            const std::unique_ptr<QMessageBox> box = GatewayAlerts::messageBox(asked);
            ASSERT_TRUE(box->defaultButton() && box->escapeButton());
            EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Cancel")) << "Return keeps the wizard";
            EXPECT_EQ(box->escapeButton()->text(), QStringLiteral("Cancel"));
        }
        TearDown();
    }
}

// Choosing Open Listener Settings in a listener error alert opens Preferences with the listener
// page of a real settings view selected.
TEST_F(AppDelegateTest, AListenerErrorOffersTheListenerSettings)
{
    setSetup(true, 1);
    AppDelegate::Options options;
    // Content is a real settings view over the application's own services, so its selection can be
    // read back.
    options.preferencesContent = [this]() -> std::unique_ptr<QWidget> {
        return std::make_unique<BrivelGatewaySettingsView>(BrivelGatewaySettingsView::Services{
            application->authViewModel(), application->store(), application->settings(), application->notifications()});
    };
    // The delegate calls this member on the settings view to reach the listener page.
    options.showListenerSettings = &BrivelGatewaySettingsView::showListenerSettings;
    const std::unique_ptr<AppDelegate> delegate = makeDelegate(std::move(options));
    delegate->applicationDidFinishLaunching();
    runQueued();
    alerts.alerts.clear();
    // Picks the second button, Open Listener Settings.
    alerts.answer = 1;
    application->notifications().post(NotificationNames::storeListenerError,
                                      {{QStringLiteral("message"), QStringLiteral("Port 104 is already in use.")}});
    // The alert and its answer are handled before post returns, so Preferences is already open
    // below.
    ASSERT_EQ(alerts.alerts.size(), 1);
    QWidget* preferences = delegate->preferencesWindowController().window();
    ASSERT_TRUE(preferences);
    EXPECT_TRUE(preferences->isVisible());
    // The settings view is found as a child of the preferences window, where the content factory's
    // widget was placed.
    auto* settings = preferences->findChild<BrivelGatewaySettingsView*>();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->selection(), GatewaySettingsItem::listener);
    application->store().listenerService().stopListening();
}

// Without a tray a closed dashboard leaves nothing on screen: the first close of a run says that the
// gateway goes on and how to bring the window back; with a tray the icon is there and nothing is said.
TEST_F(AppDelegateTest, ClosingTheDashboardWithoutATraySaysOnceThatTheGatewayKeepsRunning)
{
    // Setup complete, so launch does not present the wizard and the dashboard can open.
    setSetup(true, 1);
    for (const bool tray : {false, true}) {
        SCOPED_TRACE(tray ? "tray" : "no tray");
        trayAvailable = tray;
        const std::unique_ptr<AppDelegate> delegate = makeDelegate();
        delegate->applicationDidFinishLaunching();
        runQueued();
        // Cleared after launch so only alerts from closing the dashboard are counted.
        alerts.alerts.clear();
        // Two open-and-close rounds in one run show that the notice comes only on the first close.
        for (int round = 0; round < 2; ++round) {
            delegate->openDashboard();
            QMainWindow* dashboard = delegate->dashboardWindowController().window();
            ASSERT_TRUE(dashboard && dashboard->isVisible());
            dashboard->close();
            // Drained so a notice queued by the close is shown before the count is checked.
            runQueued();
        }
        if (tray) {
            EXPECT_TRUE(alerts.alerts.isEmpty());
        } else {
            ASSERT_EQ(alerts.alerts.size(), 1) << "once a run";
            EXPECT_EQ(alerts.alerts.first().messageText, QStringLiteral("Brivel Gateway Keeps Running"));
            EXPECT_EQ(alerts.alerts.first().informativeText,
                      QStringLiteral("Brivel Gateway goes on receiving studies and uploading them while this window is "
                                     "closed. To open it again, start Brivel Gateway again from your applications menu."));
            EXPECT_EQ(alerts.alerts.first().style, QMessageBox::Information);
        }
        // Stopped so the next tray case's launch can bind the same port.
        application->store().listenerService().stopListening();
    }
}
