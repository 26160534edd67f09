// The gateway's own executable as a user runs it, on a desktop of this test's own (Xvfb, openbox,
// trayer): the setup wizard of a first start; then, set up, its tray icon and popover, studies from
// storescu received and recorded, and a second start that brings the running gateway's dashboard
// forward, and the preferences window opened from the dashboard's menu; a start that fails, ended by a stop
// signal while its alert shows. On a desktop without a tray: quitting from the setup wizard, and a
// database found damaged after the first window opened, whose alert then shows alone. Its cloud is a loopback test server named in the bundle information beside the program.
// The listener listens on every interface, so the test runs in a network namespace of its own.
#include "tests/e2e/DesktopGatewayFixture.h"

#include "tests/support/DamagedDatabase.h"
#include "tests/support/Eventually.h"

#include <QImage>
#include <QFile>
#include <QRegion>
#include <QSet>

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

namespace {

constexpr QSize popoverSize{340, 500};
constexpr QSize preferencesSize{860, 640};
// A start failure's alert carries the product's name, as every window does.
const QString startFailureTitle = QStringLiteral("Brivel Gateway");

class BrivelGatewayDesktopTest : public DesktopGatewayFixture {};

TEST_F(BrivelGatewayDesktopTest, FirstStartShowsTheSetupWizardAlone)
{
    const std::unique_ptr<DesktopProcess> gateway = desktop.start(program);
    const std::optional<Window> wizard = desktop.waitForVisibleWindow(wizardTitle, timeout);
    ASSERT_TRUE(wizard) << gateway->output().toStdString();
    EXPECT_TRUE(desktop.visibleWindows(dashboardTitle).isEmpty());

    EXPECT_EQ(gateway->terminate(timeout), clean) << gateway->output().toStdString();
}

TEST_F(BrivelGatewayDesktopTest, DuringSetupThePopoversOpenDashboardGivesTheWizardTheFocus)
{
    const std::unique_ptr<DesktopProcess> gateway = desktop.start(program);
    const std::optional<Window> wizard = desktop.waitForVisibleWindow(wizardTitle, timeout);
    ASSERT_TRUE(wizard) << gateway->output().toStdString();
    const std::optional<Window> icon = desktop.waitForTrayIcon(timeout);
    ASSERT_TRUE(icon) << gateway->output().toStdString();
    desktop.click(*icon);
    const std::optional<Window> popover = desktop.waitForVisibleWindow(popoverSize, timeout);
    ASSERT_TRUE(popover) << gateway->output().toStdString();

    // "Open Dashboard", below the listener's card.
    desktop.click(popover->geometry.topLeft() + QPoint(66, 379));
    EXPECT_TRUE(eventually([&] { return desktop.visibleWindows(popoverSize).isEmpty(); }, timeout))
        << "the popover stays over the wizard";
    EXPECT_TRUE(isActive(*wizard));
    EXPECT_TRUE(desktop.visibleWindows(dashboardTitle).isEmpty()) << "only the wizard opens during setup";
    const QString screens = QStringLiteral(SCREENS_FOLDER);
    QDir().mkpath(screens);
    desktop.screenshot(screens + QStringLiteral("/tray-setup-open-dashboard.png"));

    EXPECT_EQ(gateway->terminate(timeout), clean) << gateway->output().toStdString();
}

TEST_F(BrivelGatewayDesktopTest, SetUpGatewayLivesInTheTrayReceivesAndShowsItsDashboardOnASecondStart)
{
    const quint16 port = freePort();
    completeSetup(port);
    const std::unique_ptr<DesktopProcess> gateway = desktop.start(program);

    const std::optional<Window> icon = desktop.waitForTrayIcon(timeout);
    ASSERT_TRUE(icon) << gateway->output().toStdString();
    EXPECT_TRUE(desktop.visibleWindows(wizardTitle).isEmpty());
    EXPECT_TRUE(desktop.visibleWindows(popoverSize).isEmpty());

    desktop.click(*icon);
    const std::optional<Window> popover = desktop.waitForVisibleWindow(popoverSize, timeout);
    ASSERT_TRUE(popover) << gateway->output().toStdString();

    send(port, makeStudy());
    EXPECT_TRUE(eventually([&] { return recordedImages() == studySize; }, timeout))
        << recordedImages() << " images recorded\n" << gateway->output().toStdString();

    const QString screens = QStringLiteral(SCREENS_FOLDER);
    QDir().mkpath(screens);
    const QString screenshot = screens + QStringLiteral("/tray-desktop.png");
    desktop.screenshot(screenshot);
    const QImage screen(screenshot);
    ASSERT_EQ(screen.size(), DesktopSession::screenSize);
    const auto colours = [&screen](const QRect& area) {
        QSet<QRgb> found;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                found.insert(screen.pixel(x, y));
        }
        return found.size();
    };
    EXPECT_GT(colours(icon->geometry), 2) << "the tray icon is not drawn";
    EXPECT_GT(colours(popover->geometry), 10) << "the popover is empty";

    const std::unique_ptr<DesktopProcess> secondStart = desktop.start(program);
    EXPECT_EQ(secondStart->waitForExit(timeout), clean) << secondStart->output().toStdString();
    const std::optional<Window> dashboard = desktop.waitForVisibleWindow(dashboardTitle, timeout);
    ASSERT_TRUE(dashboard) << gateway->output().toStdString();
    EXPECT_TRUE(isActive(*dashboard)) << "the dashboard was not brought forward";

    EXPECT_EQ(gateway->terminate(timeout), clean) << gateway->output().toStdString();
    EXPECT_EQ(recordedImages(), studySize);
    // From start to quit, Qt had nothing to warn about.
    for (const QString& line : gateway->output().split(QLatin1Char('\n'))) {
        EXPECT_FALSE(line.contains(QStringLiteral("QObject::")) || line.startsWith(QStringLiteral("qt.")))
            << line.toStdString();
    }
}

TEST_F(BrivelGatewayDesktopTest, TheDashboardsMenuOpensThePreferencesOnTheAccountPane)
{
    completeSetup(freePort());
    const std::unique_ptr<DesktopProcess> gateway = desktop.start(program);
    ASSERT_TRUE(desktop.waitForTrayIcon(timeout)) << gateway->output().toStdString();
    const std::unique_ptr<DesktopProcess> secondStart = desktop.start(program);
    EXPECT_EQ(secondStart->waitForExit(timeout), clean) << secondStart->output().toStdString();
    const std::optional<Window> dashboard = desktop.waitForVisibleWindow(dashboardTitle, timeout);
    ASSERT_TRUE(dashboard) << gateway->output().toStdString();
    ASSERT_TRUE(isActive(*dashboard));

    desktop.pressKeys(QStringLiteral("ctrl+comma"));
    const std::optional<Window> preferences = desktop.waitForVisibleWindow(QStringLiteral("Preferences"), timeout);
    ASSERT_TRUE(preferences) << gateway->output().toStdString();
    EXPECT_EQ(preferences->geometry.size(), preferencesSize);
    EXPECT_TRUE(isActive(*preferences)) << "the preferences window was not brought forward";

    // Asked again while it is open, the same window comes forward: there is never a second one.
    const QRegion uncovered = QRegion(dashboard->geometry) - preferences->geometry;
    ASSERT_FALSE(uncovered.isEmpty()) << "the preferences window hides the whole dashboard";
    desktop.click(uncovered.begin()->center());
    ASSERT_TRUE(isActive(*dashboard));
    desktop.pressKeys(QStringLiteral("ctrl+comma"));
    EXPECT_TRUE(isActive(*preferences));
    EXPECT_EQ(desktop.visibleWindows(QStringLiteral("Preferences")).size(), 1);

    const QString screens = QStringLiteral(SCREENS_FOLDER);
    QDir().mkpath(screens);
    desktop.screenshot(screens + QStringLiteral("/preferences-desktop.png"));
    EXPECT_EQ(gateway->terminate(timeout), clean) << gateway->output().toStdString();
}

TEST_F(BrivelGatewayDesktopTest, AStopSignalEndsAStartThatFailedWhileItsAlertShows)
{
    // Mounts below stay in a mount namespace of this test's own (even root cannot write a read-only file system).
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "No mount namespace of the test's own can be made here.";
    const QString storage = desktop.home() + QStringLiteral("/Documents/Orlun Data");
    const QString database = desktop.dataHome() + QStringLiteral("/BrivelGateway/BrivelGateway.sqlite");
    const struct {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> undo;
    } cases[] = {
        // Found while the single-instance lock is taken.
        {"a read-only storage folder",
         [&] {
             ASSERT_TRUE(QDir().mkpath(storage));
             ASSERT_EQ(::mount("tmpfs", QFile::encodeName(storage).constData(), "tmpfs", MS_RDONLY, "size=1m"), 0)
                 << std::strerror(errno);
         },
         [&] { ::umount2(QFile::encodeName(storage).constData(), MNT_DETACH); }},
        // Found while the application's services are made.
        {"an emptied database",
         [&] {
             ASSERT_TRUE(QDir().mkpath(QFileInfo(database).absolutePath()));
             QFile emptied(database);
             ASSERT_TRUE(emptied.open(QIODevice::WriteOnly));
         },
         [&] { QFile::remove(database); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE(signal);
            const std::unique_ptr<DesktopProcess> gateway = desktop.start(program);
            ASSERT_TRUE(desktop.waitForVisibleWindow(startFailureTitle, timeout)) << gateway->output().toStdString();
            ASSERT_EQ(::kill(pid_t(gateway->processId()), signal), 0);
            EXPECT_EQ(gateway->waitForExit(timeout), (Exit{QProcess::NormalExit, 1})) << gateway->output().toStdString();
        }
        c.undo();
    }
}

class DesktopWithoutTrayTest : public DesktopGatewayFixture {
protected:
    DesktopWithoutTrayTest() : DesktopGatewayFixture(DesktopSession::TrayHost::none) {}

    QByteArray savedSettings() const
    {
        QFile file(settingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The gateway's windows on screen: its alerts carry the dashboard's title, but are far smaller.
    QList<Window> gatewayWindows() const
    {
        QList<Window> windows = desktop.visibleWindows();
        windows.removeIf([](const Window& window) { return window.className != QStringLiteral("BrivelGateway"); });
        return windows;
    }
    std::optional<Window> waitForAlert() const
    {
        return desktop.waitForWindow(
            [this] {
                QList<Window> alerts = desktop.visibleWindows(startFailureTitle);
                alerts.removeIf([](const Window& window) { return window.geometry.height() > 400; });
                return alerts;
            },
            timeout);
    }
};

TEST_F(DesktopWithoutTrayTest, ClosingTheSetupWizardAsksWhetherToQuitAndQuitEndsTheGatewaySavingNothing)
{
    const struct {
        const char* name;
        std::function<void(const Window& wizard)> close;
        QString cancelKey;
    } cases[] = {
        {"the close button", [this](const Window& wizard) { desktop.clickCloseButton(wizard); }, QStringLiteral("Escape")},
        {"Alt+F4", [this](const Window&) { desktop.pressKeys(QStringLiteral("alt+F4")); }, QStringLiteral("Return")},
    };
    bool pictured = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<DesktopProcess> gateway = desktop.start(program);
        const std::optional<Window> wizard = desktop.waitForVisibleWindow(wizardTitle, timeout);
        ASSERT_TRUE(wizard) << gateway->output().toStdString();
        ASSERT_TRUE(isActive(*wizard));
        const QByteArray settings = savedSettings();

        c.close(*wizard);
        std::optional<Window> alert = waitForAlert();
        ASSERT_TRUE(alert) << "closing asks nothing\n" << gateway->output().toStdString();
        if (!std::exchange(pictured, true)) {
            const QString screens = QStringLiteral(SCREENS_FOLDER);
            QDir().mkpath(screens);
            desktop.screenshot(screens + QStringLiteral("/wizard-quit-alert-desktop.png"));
        }
        desktop.pressKeys(c.cancelKey);   // Cancel, Return's and Escape's button
        EXPECT_TRUE(eventually([&] { return desktop.visibleWindows(startFailureTitle).isEmpty(); }, timeout));
        EXPECT_TRUE(gateway->isRunning());
        EXPECT_TRUE(isActive(*wizard)) << "Cancel leaves the wizard as it was";

        c.close(*wizard);
        alert = waitForAlert();
        ASSERT_TRUE(alert) << gateway->output().toStdString();
        desktop.pressKeys(QStringLiteral("shift+Tab"));   // from Cancel, which has the focus, to Quit
        desktop.pressKeys(QStringLiteral("space"));
        EXPECT_EQ(gateway->waitForExit(timeout), clean) << gateway->output().toStdString();
        EXPECT_EQ(savedSettings(), settings) << "nothing is saved";
        UserDefaults defaults(settingsPath());
        EXPECT_FALSE(Settings(defaults).gatewaySetupCompleted.value()) << "setup is still to be done";
    }
}

// The database's whole check ends a start that already shows its first window: the alert shows alone.
TEST_F(DesktopWithoutTrayTest, ADatabaseFoundDamagedAfterTheFirstWindowOpenedShowsItsAlertAlone)
{
    const QString database = desktop.dataHome() + QStringLiteral("/BrivelGateway/BrivelGateway.sqlite");
    const struct {
        const char* name;
        bool setUp;
        QString firstWindow;
    } cases[] = {
        {"setup to do: the wizard", false, wizardTitle},
        {"set up, no tray: the dashboard", true, dashboardTitle},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(database);
        if (c.setUp)
            completeSetup(freePort());
        {
            // A database of the gateway's own making, then damaged in the middle.
            const std::unique_ptr<DesktopProcess> first = desktop.start(program);
            ASSERT_TRUE(desktop.waitForVisibleWindow(c.firstWindow, timeout)) << first->output().toStdString();
            ASSERT_EQ(first->terminate(timeout), clean) << first->output().toStdString();
        }
        ASSERT_TRUE(damageDatabasePages(database));

        const std::unique_ptr<DesktopProcess> gateway = desktop.start(program);
        const std::optional<Window> alert = waitForAlert();
        ASSERT_TRUE(alert) << gateway->output().toStdString();
        const QList<Window> shown = gatewayWindows();
        ASSERT_EQ(shown.size(), 1) << shown.size() << " windows: " << shown.first().name.toStdString() << ", "
                                   << shown.last().name.toStdString();
        EXPECT_EQ(shown.first().id, alert->id);
        if (c.setUp) {
            const QString screens = QStringLiteral(SCREENS_FOLDER);
            QDir().mkpath(screens);
            desktop.screenshot(screens + QStringLiteral("/start-failure-damaged-database-desktop.png"));
        }
        desktop.pressKeys(QStringLiteral("Return"));   // Quit
        EXPECT_EQ(gateway->waitForExit(timeout), (Exit{QProcess::NormalExit, 1})) << gateway->output().toStdString();
    }
}

} // namespace
