// The desktop session on its own, with a small Qt program of this test's: its tray icon is embedded in
// trayer, a click on it reaches the program, the screenshot shows it, and nothing started outlives
// the session.
#include "tests/support/DesktopSession.h"
#include "tests/support/ProcessStatus.h"

#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

namespace {

constexpr std::chrono::milliseconds timeout = std::chrono::seconds(20);
const QString probe = QStringLiteral(DESKTOP_SESSION_PROBE);
const QRgb probeIconColour = qRgb(0xff, 0x80, 0x00);

std::string text(const QRect& rect)
{
    return QStringLiteral("%1x%2+%3+%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y()).toStdString();
}

} // namespace

// The probe is started, its icon and window found, the icon clicked, and the screen captured. Each
// step's failure message carries the probe's output so far.
TEST(DesktopSessionTest, TrayIconIsEmbeddedClickedAndSeenOnTheScreen)
{
    DesktopSession session;
    const std::unique_ptr<DesktopProcess> program = session.start(probe);
    // The probe prints this before showing its icon. "missing" would mean Qt found no tray host on
    // the session's display.
    EXPECT_EQ(program->readLine(timeout), QByteArray("tray available")) << program->output().toStdString();

    const std::optional<DesktopSession::Window> window = session.waitForVisibleWindow(QStringLiteral("Desktop Probe"));
    ASSERT_TRUE(window) << program->output().toStdString();
    // The window manager must have kept the 320 by 240 the probe asked for.
    EXPECT_EQ(window->geometry.size(), QSize(320, 240));

    const std::optional<DesktopSession::Window> icon = session.waitForTrayIcon();
    ASSERT_TRUE(icon) << program->output().toStdString();
    // Exactly one, since the probe's is the only icon started in this session.
    EXPECT_EQ(session.trayIcons().size(), 1);
    const DesktopSession::Window host = session.trayHost();
    EXPECT_TRUE(host.geometry.contains(icon->geometry)) << "icon " << text(icon->geometry) << " in " << text(host.geometry);
    // QRect::right() is x + width - 1, so with the 1280 wide screen the host must end at 1279: it
    // spans the top edge up to the right-hand corner.
    EXPECT_EQ(host.geometry.top(), 0);
    EXPECT_EQ(host.geometry.right(), DesktopSession::screenSize.width() - 1);
    // The second window must not exist before the click, or the wait after the click would pass
    // without it.
    EXPECT_TRUE(session.visibleWindows(QStringLiteral("Desktop Probe Clicked")).isEmpty());

    session.click(*icon);
    EXPECT_EQ(program->readLine(timeout), QByteArray("tray icon clicked")) << program->output().toStdString();
    // Found by its 240 by 120 size; its title is checked on the next line.
    const std::optional<DesktopSession::Window> clicked = session.waitForVisibleWindow(QSize(240, 120));
    ASSERT_TRUE(clicked);
    EXPECT_EQ(clicked->name, QStringLiteral("Desktop Probe Clicked"));
    // A query for waitForWindow: a one-window list while the clicked window holds the focus, an
    // empty list otherwise, so the wait polls until it gets the focus or the timeout passes.
    const auto clickedIsActive = [&] {
        const std::optional<DesktopSession::Window> active = session.activeWindow();
        return active && active->id == clicked->id ? QList{*active} : QList<DesktopSession::Window>();
    };
    EXPECT_TRUE(session.waitForWindow(clickedIsActive)) << "the new window has no focus";

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("screen.png"));
    session.screenshot(path);
    const QImage screen(path);
    ASSERT_EQ(screen.size(), DesktopSession::screenSize);
    // The icon's centre pixel must be the fill colour the probe paints, which shows the capture
    // includes the embedded icon.
    EXPECT_EQ(screen.pixel(icon->geometry.center()), probeIconColour);
    QSet<QRgb> colours;   // the windows, their frames and texts: far more than a blank screen's one
    // Every fourth pixel in both directions: 320 by 200, so 64000 samples of the 1280 by 800
    // screen.
    for (int y = 0; y < screen.height(); y += 4) {
        for (int x = 0; x < screen.width(); x += 4)
            colours.insert(screen.pixel(x, y));
    }
    EXPECT_GT(colours.size(), 10);
}

TEST(DesktopSessionTest, NothingStartedOutlivesTheSession)
{
    QList<qint64> session;
    qint64 program = 0;
    bool lingering = false;
    qint64 leftBehind = 0;   // started by a program and not waited for
    {
        DesktopSession desktop;
        session = desktop.processIds();
        const std::unique_ptr<DesktopProcess> started =
            desktop.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 600 & echo $!; exec sleep 600")});
        program = started->processId();
        const std::optional<QByteArray> line = started->readLine(timeout);
        ASSERT_TRUE(line);
        leftBehind = line->toLongLong();
        // Taken while the session still lives. The checks after the scope then show that
        // everything ended because the session went, not earlier.
        lingering = !hasEnded(program) && !hasEnded(leftBehind)
            && std::none_of(session.begin(), session.end(), hasEnded);
    }
    EXPECT_TRUE(lingering);
    EXPECT_TRUE(hasEnded(program));
    EXPECT_TRUE(hasEnded(leftBehind));
    for (const qint64 process : session)
        EXPECT_TRUE(hasEnded(process)) << process;
}

TEST(DesktopSessionTest, ProgramsSeeTheSessionsHomeAndNoBus)
{
    DesktopSession session;
    const QProcessEnvironment environment = session.environment();
    EXPECT_EQ(environment.value(QStringLiteral("DISPLAY")), session.display());
    EXPECT_EQ(environment.value(QStringLiteral("HOME")), session.home());
    EXPECT_EQ(environment.value(QStringLiteral("XDG_CONFIG_HOME")), session.configHome());
    EXPECT_EQ(environment.value(QStringLiteral("XDG_DATA_HOME")), session.dataHome());
    EXPECT_EQ(environment.value(QStringLiteral("XDG_RUNTIME_DIR")), session.runtimeDirectory());
    EXPECT_EQ(environment.value(QStringLiteral("QT_QPA_PLATFORM")), QStringLiteral("xcb"));
    struct stat runtime {};
    ASSERT_EQ(::stat(QFile::encodeName(session.runtimeDirectory()).constData(), &runtime), 0);
    // Only the owner may use the runtime directory: the permission bits must be exactly 0700.
    EXPECT_EQ(runtime.st_mode & 0777, 0700u);
    for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        SCOPED_TRACE(folder);
        // Each XDG folder must lie below the session's home, so nothing a program writes there
        // lands outside it.
        EXPECT_TRUE(environment.value(QString::fromLatin1(folder)).startsWith(session.home() + QLatin1Char('/')));
    }

    // Both buses are sockets that are not there.
    for (const char* bus : {"--session", "--system"}) {
        SCOPED_TRACE(bus);
        const std::unique_ptr<DesktopProcess> busClient = session.start(
            QStringLiteral("dbus-send"), {QString::fromLatin1(bus), QStringLiteral("--print-reply"),
                                          QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                          QStringLiteral("org.freedesktop.DBus.ListNames")});
        const std::optional<DesktopProcess::Exit> exit = busClient->waitForExit(timeout);
        ASSERT_TRUE(exit);
        // A nonzero exit from dbus-send shows the bus could not be reached.
        EXPECT_NE(exit->code, 0) << busClient->output().toStdString();
    }
}
