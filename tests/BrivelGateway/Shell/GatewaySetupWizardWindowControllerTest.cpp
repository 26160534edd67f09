/*
 * Checks how GatewaySetupWizardWindowController sizes, shows, replaces and closes the setup
 * wizard. A closable wizard gives way to a blocking one but not the reverse. A blocking one
 * refuses a user's close until setup is recorded as complete at version 1 or later, and its flags
 * depend on whether a tray exists. The fixture's content factory records each ContentContext and
 * returns a label, and an observer counts dashboard requests, so tests can drive the view's hooks
 * and see their effect.
 */
#include "BrivelGateway/Shell/GatewaySetupWizardWindowController.h"

#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/Settings/Settings.h"
#include "KorUtils/PropertyWrappers/UserDefaults.h"
#include "tests/support/ScriptedAlerts.h"
#include "tests/support/TestHome.h"
#include "tests/support/UserCloseRequest.h"

#include <QLabel>
#include <QPointer>
#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

class GatewaySetupWizardWindowControllerTest : public ::testing::Test {
protected:
    TestHome home;
    // Members are built in declaration order: the home before the defaults file inside it, the
    // defaults before Settings, and all of them before the controller that holds references to
    // them.
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    Settings settings{defaults};
    NotificationCenter notifications;
    ScriptedAlerts alerts;
    // Read through the controller's tray lambda when a wizard is presented, so a test can change
    // it between calls.
    bool trayAvailable = true;
    std::optional<GatewaySetupWizardWindowController::ContentContext> lastContext;
    GatewaySetupWizardWindowController controller{
        [this](const GatewaySetupWizardWindowController::ContentContext& context) {
            lastContext = context;
            return std::make_unique<QLabel>(QStringLiteral("wizard"));
        },
        settings, notifications, alerts, [this] { return trayAvailable; }};

    // Both settings are written together, since the close rule looks at the pair.
    void setSetup(bool completed, qint64 version)
    {
        settings.gatewaySetupCompleted = completed;
        settings.gatewaySetupVersion = version;
    }
    // How often "BrivelGateway.openDashboard" was posted.
    int dashboardRequests() const { return m_dashboardRequests; }

    // m_observer is the observer's context object; counting starts at zero for each test.
    void SetUp() override
    {
        notifications.addObserver(NotificationNames::openDashboard, &m_observer,
                                  [this](const QVariantMap&) { ++m_dashboardRequests; });
    }

private:
    QObject m_observer;
    int m_dashboardRequests = 0;
};

} // namespace

TEST_F(GatewaySetupWizardWindowControllerTest, TheSizeFollowsTheVisibleFrameWithinItsBounds)
{
    // From the table: 1024 x 768 gives 944 x 668, inside the frame; a 2560 x 1415 frame is held to
    // 1040 x 700; a 700 x 500 frame still gets 720 x 520, larger than the frame itself; an empty
    // frame is sized as 1280 x 800 would be.
    const struct {
        const char* name;
        QRect frame;
        QSize size;
    } cases[] = {
        {"1024 x 768", QRect(0, 0, 1024, 768), QSize(944, 668)},
        {"2560 x 1415", QRect(0, 25, 2560, 1415), QSize(1040, 700)},
        {"700 x 500", QRect(100, 100, 700, 500), QSize(720, 520)},
        {"no screen: 1280 x 800", QRect(), QSize(1040, 700)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GatewaySetupWizardWindowController::windowSize(c.frame), c.size);
    }
}

TEST_F(GatewaySetupWizardWindowControllerTest, ABlockingRequestReplacesAClosableWizardAndNotTheOtherWayRound)
{
    controller.present(false);
    // QPointer turns null if the controller deletes the window, which the later checks rely on.
    const QPointer<QWidget> closable = controller.window();
    ASSERT_TRUE(closable && closable->isVisible());
    EXPECT_EQ(closable->windowTitle(), QStringLiteral("Brivel Gateway Setup"));
    EXPECT_EQ(closable->windowFlags(), GatewaySetupWizardWindowController::closableFlags);
    EXPECT_FALSE(controller.isBlockingPresentation());
    ASSERT_TRUE(lastContext);
    EXPECT_FALSE(lastContext->isBlockingPresentation);
    EXPECT_NE(closable->findChild<QLabel*>(), nullptr) << "the view from the content factory";

    controller.present(false);
    EXPECT_EQ(controller.window(), closable) << "a visible wizard is only brought forward";

    // A blocking request closes the visible closable wizard and builds a new window with other
    // flags.
    controller.present(true);
    QWidget* blocking = controller.window();
    EXPECT_TRUE(closable.isNull() || !closable->isVisible()) << "the closable one is closed and dropped";
    ASSERT_NE(blocking, nullptr);
    EXPECT_NE(blocking, closable.data());
    EXPECT_TRUE(blocking->isVisible());
    EXPECT_TRUE(controller.isBlockingPresentation());
    EXPECT_TRUE(lastContext->isBlockingPresentation);
    const Qt::WindowFlags flags = blocking->windowFlags();
    EXPECT_EQ(flags, GatewaySetupWizardWindowController::blockingFlags);
    EXPECT_FALSE(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint))
        << "a title bar only";
    EXPECT_EQ(blocking->minimumSize(), blocking->maximumSize()) << "a fixed size";

    controller.present(false);
    EXPECT_EQ(controller.window(), blocking) << "a closable request leaves the blocking wizard as it is";
    EXPECT_TRUE(controller.isBlockingPresentation());
    EXPECT_EQ(blocking->windowFlags(), GatewaySetupWizardWindowController::blockingFlags);
}

TEST_F(GatewaySetupWizardWindowControllerTest, AWizardTheUserClosedIsBuiltAnew)
{
    controller.present(false);
    const QPointer<QWidget> first = controller.window();
    // Closing from code succeeds for a closable wizard; the next present then finds no visible
    // window and builds a new one.
    ASSERT_TRUE(first->close());
    controller.present(false);
    EXPECT_NE(controller.window(), first.data());
    EXPECT_TRUE(controller.window()->isVisible());
}

TEST_F(GatewaySetupWizardWindowControllerTest, ABlockingWizardRefusesToCloseWhileSetupIsRequired)
{
    // In the expected column, a blocking wizard closes only when setup is completed and its
    // version is 1 or more. Completion at version 0, or a version without completion, does not
    // count, and a closable wizard always closes.
    const struct {
        const char* name;
        bool blocking;
        bool completed;
        qint64 version;
        bool closes;
    } cases[] = {
        {"blocking, never completed", true, false, 0, false},
        {"blocking, completed by version 0", true, true, 0, false},
        {"blocking, version without completion", true, false, 3, false},
        {"blocking, completed by version 1", true, true, 1, true},
        {"blocking, completed by a later version", true, true, 2, true},
        {"closable, never completed", false, false, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setSetup(c.completed, c.version);
        controller.present(c.blocking);
        QWidget* window = controller.window();
        EXPECT_EQ(controller.windowShouldClose(), c.closes);
        EXPECT_EQ(closeAsTheUser(*window), c.closes) << "a close request of the window manager asks the controller";
        // close() from code is not a user request, so it succeeds even for the blocking wizard.
        window->close();   // the next case starts without a visible wizard
    }
}

TEST_F(GatewaySetupWizardWindowControllerTest, WithoutATrayABlockingWizardKeepsItsCloseButtonToQuit)
{
    setSetup(false, 0);
    for (const bool tray : {true, false}) {
        SCOPED_TRACE(tray ? "with a tray" : "without a tray");
        // Changed before present(true), so the new window is built with the flags for this case.
        trayAvailable = tray;
        controller.present(true);
        QWidget* window = controller.window();
        const Qt::WindowFlags flags = window->windowFlags();
        EXPECT_EQ(flags, tray ? GatewaySetupWizardWindowController::blockingFlags
                              : GatewaySetupWizardWindowController::blockingFlagsWithoutTray);
        EXPECT_EQ(flags.testFlag(Qt::WindowCloseButtonHint), !tray)
            << "a window manager offers no close for a window without the button";
        EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        ASSERT_TRUE(lastContext);
        EXPECT_EQ(lastContext->isTrayAvailable, tray) << "the wizard's texts name the tray's menu or the dashboard's";
        window->close();
    }
}

TEST_F(GatewaySetupWizardWindowControllerTest, ABlockingWizardClosesOnceSetupIsComplete)
{
    setSetup(true, 0);
    controller.present(true);
    QWidget* window = controller.window();
    // Completed at version 0 still counts as required, as in the table above.
    ASSERT_FALSE(closeAsTheUser(*window));
    controller.onDismissRequested();
    EXPECT_TRUE(window->isVisible()) << "the wizard's own dismiss action is refused too";

    setSetup(true, 1);
    EXPECT_TRUE(closeAsTheUser(*window));
    window->close();

    // Starting again from required: a dismiss is refused until setup is complete at version 1, and
    // then the same call hides the wizard.
    setSetup(false, 0);
    controller.present(true);
    controller.onDismissRequested();
    ASSERT_TRUE(controller.window()->isVisible());
    setSetup(true, 1);
    controller.onDismissRequested();
    EXPECT_FALSE(controller.window()->isVisible());
}

TEST_F(GatewaySetupWizardWindowControllerTest, TheApplicationQuittingClosesEvenABlockingWizard)
{
    controller.present(true);
    EXPECT_TRUE(controller.window()->close()) << "the application's own close is not a request of the user";
}

TEST_F(GatewaySetupWizardWindowControllerTest, CompletionClosesTheWizardAndAsksForTheDashboard)
{
    controller.present(true);
    // onCompleted is the hook the controller gave the view through the context.
    ASSERT_TRUE(lastContext && lastContext->onCompleted);
    lastContext->onCompleted();   // the view's hook, while setup is still recorded as required
    EXPECT_FALSE(controller.window()->isVisible());
    EXPECT_FALSE(controller.isBlockingPresentation());
    EXPECT_EQ(dashboardRequests(), 1);
}

TEST_F(GatewaySetupWizardWindowControllerTest, TheViewsHooksDoNothingOnceTheControllerIsGone)
{
    // The context outlives the controller; its hooks must not reach the destroyed controller or
    // post a dashboard request.
    std::optional<GatewaySetupWizardWindowController::ContentContext> context;
    {
        GatewaySetupWizardWindowController shortLived(
            [&context](const GatewaySetupWizardWindowController::ContentContext& given) {
                context = given;
                // An empty widget pointer, since this test needs only the context, not a view.
                return std::unique_ptr<QWidget>();
            },
            settings, notifications, alerts, [] { return true; });
        shortLived.present(false);
    }
    ASSERT_TRUE(context);
    context->onCompleted();
    context->onDismissRequested();
    EXPECT_EQ(dashboardRequests(), 0);
}

namespace {

// Runs an action while the watched object handles a posted user event.
class UserEventHook : public QObject {
public:
    // The action runs inside the filter, that is, while the watched widget's event is being
    // delivered.
    explicit UserEventHook(std::function<void()> action) : m_action(std::move(action)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::User)
            m_action();
        // Returning false lets the event go on to the widget as usual.
        return false;
    }

private:
    std::function<void()> m_action;
};

} // namespace

TEST_F(GatewaySetupWizardWindowControllerTest, AWindowReplacedWhileItHandlesOneOfItsEventsOutlivesThatEvent)
{
    // Qt goes on using a window after the handler of its own activation returns; the application asks
    // for the blocking wizard from just such a handler.
    setSetup(false, 0);
    controller.present(true);
    const QPointer<QWidget> first = controller.window();
    ASSERT_TRUE(first);
    // Hidden, so the next present(true) finds no visible wizard and builds a replacement.
    first->hide();   // closed, for example while the application quits
    bool aliveAfterReplacing = false;
    UserEventHook hook([&] {
        controller.present(true);
        aliveAfterReplacing = !first.isNull();
    });
    first->installEventFilter(&hook);
    // Posting and then sending only this widget's user events delivers the event synchronously,
    // through the filter, without a running event loop.
    QCoreApplication::postEvent(first, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(first, QEvent::User);

    // The replaced window must still exist inside its own event, so the controller cannot have
    // deleted it at once.
    EXPECT_TRUE(aliveAfterReplacing);
    ASSERT_NE(controller.window(), nullptr);
    EXPECT_NE(controller.window(), first.data());
    // Deferred deletions are processed explicitly here, as the event loop would do once control
    // returns to it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "dropped once the event loop has it back";
}
