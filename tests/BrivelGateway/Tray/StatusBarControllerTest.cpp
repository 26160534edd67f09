/*
 * Tests the tray controller, which receives the fixture's view model and holds the tray icon and
 * the popover. The tests cover the icon's tooltip following the listener, toggling the popover
 * with a cloud check at each opening, and the guard that ignores a click arriving just after the
 * popover closed elsewhere. They also cover where the popover is placed on screen, and that during
 * setup each window-opening action closes the popover. The controller reads the time through a
 * lambda returning the fixture's clock field, so a test moves time by adding to that field.
 */
#include "BrivelGateway/Tray/StatusBarController.h"

#include "tests/BrivelGateway/Tray/MenuFixture.h"
#include "tests/support/Eventually.h"

#include <QSystemTrayIcon>
#include <QTcpServer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;

namespace {

// Registers the cloud environment for this file, as the fixture needs.
const auto* const statusBarControllerTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

class StatusBarControllerTest : public MenuFixture {
protected:
    // Starts at the clock's epoch and changes only when a test adds to it.
    std::chrono::steady_clock::time_point clock{};
    std::unique_ptr<StatusBarController> controller;

    void SetUp() override
    {
        MenuFixture::SetUp();
        // The model is moved into the controller, so the fixture's model pointer is empty from
        // here on, and tests reach the model through controller->menu().
        controller = std::make_unique<StatusBarController>(std::move(model), [this] { return clock; });
    }
    void TearDown() override
    {
        // The controller, and with it the model, is destroyed before the fixture's teardown stops
        // the listener.
        controller.reset();
        MenuFixture::TearDown();
    }
};

} // namespace

TEST_F(StatusBarControllerTest, TheIconTogglesThePopoverAndEachOpeningChecksTheCloud)
{
    // The tooltip names the gateway and says at a glance whether it receives, and follows the listener.
    EXPECT_EQ(controller->statusItem().toolTip(),
              QStringLiteral("Brivel Gateway\nNot receiving: the listener is stopped\n0 images waiting to upload, 0 failed"));
    quint16 port = 0;
    {
        // The probe is closed at the end of the block, so its port is free again for the listener
        // saved below.
        QTcpServer probe;   // a port the system gives and nobody holds now
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    saveListenerForTests(defaults, port, true);
    store->listenerService().startListening();
    // The tooltip follows the listener asynchronously, so it is polled until it reports receiving.
    ASSERT_TRUE(eventually([this] { return controller->statusItem().toolTip().contains(QStringLiteral("Receiving: listening on port")); }));
    EXPECT_EQ(controller->statusItem().toolTip(),
              QStringLiteral("Brivel Gateway\nReceiving: listening on port %1\n0 images waiting to upload, 0 failed").arg(port));
    store->listenerService().stopListening();
    EXPECT_FALSE(controller->statusItem().icon().isNull());
    EXPECT_EQ(controller->popover().size(), QSize(340, 500));
    EXPECT_FALSE(controller->isPopoverShown());

    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        controller->togglePopover();
        EXPECT_TRUE(controller->isPopoverShown());
        // The check is made right after the toggle, showing that opening the popover started the
        // appearance task.
        EXPECT_TRUE(controller->menu().isAuthStatusLoading()) << "the opening runs the appearance task";
        ASSERT_TRUE(eventually([&] { return !controller->menu().isAuthStatusLoading(); }));
        // One ping per opening: 1 after the first and 2 after the second.
        EXPECT_EQ(targets().count(ping), opening);
        controller->togglePopover();
        EXPECT_FALSE(controller->isPopoverShown());
    }
}

TEST_F(StatusBarControllerTest, TheClickThatClosedThePopoverElsewhereDoesNotOpenItAgain)
{
    controller->togglePopover();
    ASSERT_TRUE(controller->isPopoverShown());
    // Closing the popover directly stands in for the user clicking elsewhere.
    controller->popover().close();   // a click elsewhere, which then reaches the icon too
    // One millisecond short of the guard, so the following toggle counts as the same click and is
    // ignored.
    clock += StatusBarController::reopenGuard - 1ms;
    controller->togglePopover();
    EXPECT_FALSE(controller->isPopoverShown());

    controller->togglePopover();   // the next click opens it
    EXPECT_TRUE(controller->isPopoverShown());
    controller->popover().close();
    // A full guard interval has passed, and a toggle at exactly that distance opens the popover
    // again.
    clock += StatusBarController::reopenGuard;
    controller->togglePopover();
    EXPECT_TRUE(controller->isPopoverShown()) << "a later click is the user's own";
}

TEST_F(StatusBarControllerTest, ThePopoverStaysBesideTheIconOnTheScreen)
{
    const QSize size(340, 500);
    const QRect screen(0, 0, 1920, 1080);
    const QRect available(0, 30, 1920, 1050);   // a panel along the top
    const struct {
        const char* name;
        QRect icon;
        QPoint cursor;
        QRect expected;
    } cases[] = {
        {"below an icon in the top panel", QRect(1000, 4, 22, 22), {}, QRect(840, 30, 340, 500)},
        {"kept inside at the right edge", QRect(1890, 4, 22, 22), {}, QRect(1580, 30, 340, 500)},
        {"above an icon in a bottom panel", QRect(1000, 1050, 22, 22), {}, QRect(840, 550, 340, 500)},
        {"at the cursor when the icon's place is unknown", QRect(), QPoint(100, 200), QRect(0, 201, 340, 500)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // popoverGeometry is static, so the placement rules are tested without a real screen or
        // tray icon.
        const QRect placed = StatusBarController::popoverGeometry(size, c.icon, c.cursor, available);
        EXPECT_EQ(placed, c.expected);
        EXPECT_TRUE(screen.contains(placed));
    }
}

TEST_F(StatusBarControllerTest, DuringSetupEveryActionThatAsksForAWindowClosesThePopoverForTheWizard)
{
    // With setup incomplete, every case below must close the popover.
    completeSetup(false);
    using Action = std::function<void(BrivelGatewayMenuViewModel&)>;
    const struct {
        const char* control;
        Action act;
        QString posted;   // empty: nothing posted
    } cases[] = {
        {"Sign in", [](BrivelGatewayMenuViewModel& menu) { menu.signIn(); }, NotificationNames::openSignIn},
        {"Manage", [](BrivelGatewayMenuViewModel& menu) { menu.manage(); }, NotificationNames::openDashboard},
        {"Start Listener", [](BrivelGatewayMenuViewModel& menu) { menu.setListening(true); },
         NotificationNames::openSetupWizard},
        {"Open Dashboard", [](BrivelGatewayMenuViewModel& menu) { menu.openDashboard(); },
         NotificationNames::openDashboard},
        {"Check for Updates…", [](BrivelGatewayMenuViewModel& menu) { menu.checkForUpdates(); },
         NotificationNames::checkForUpdatesRequested},
        {"Preferences…", [](BrivelGatewayMenuViewModel& menu) { menu.openPreferences(); },
         NotificationNames::openPreferences},
        {"Setup Wizard…", [](BrivelGatewayMenuViewModel& menu) { menu.openSetupWizard(); },
         NotificationNames::openSetupWizard},
        {"Report a bug", [](BrivelGatewayMenuViewModel& menu) { menu.reportBug(); }, NotificationNames::openBugReport},
        {"About Brivel Gateway", [](BrivelGatewayMenuViewModel& menu) { menu.showAbout(); }, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        posted.clear();
        // Each case opens the popover afresh before acting.
        controller->togglePopover();
        ASSERT_TRUE(controller->isPopoverShown());
        c.act(controller->menu());
        EXPECT_FALSE(controller->isPopoverShown()) << "the popover would keep the wizard from the focus";
        EXPECT_EQ(posted, c.posted.isEmpty() ? QStringList() : QStringList{c.posted});
        // Closes a popover left open, so the next case starts closed even after a failed check.
        if (controller->isPopoverShown())
            controller->togglePopover();
        // Each opening starts the sign-in check; waiting for it to end keeps it from spilling into
        // the next case.
        ASSERT_TRUE(eventually([&] { return !controller->menu().isAuthStatusLoading(); }));
    }
    // The "Start Listener" case must only have asked for the wizard, never started the listener.
    EXPECT_FALSE(store->listenerService().isListening());
    // The About case is the only one that calls the callback.
    EXPECT_EQ(aboutShown, 1);
}
