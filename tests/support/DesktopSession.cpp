/*
 * Runs a private X desktop for tests: Xvfb, openbox with a minimal configuration, and optionally
 * trayer as tray host. All three run as DesktopProcess objects under a temporary folder that also
 * holds the home, XDG and log directories. Programs started through start() get an environment
 * that points only at this display and folder. Window queries run xwininfo and xdotool against the
 * display and parse their text output. windows() rebuilds parent links from indentation, and the
 * visible, active and tray-icon queries filter that list. Clicks and keys go through xdotool and
 * screenshots through import. The parts start in the order display, window manager, tray and stop
 * in the reverse order.
 */
#include "tests/support/DesktopSession.h"

#include "tests/support/Eventually.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace {

// Bounds each wait for Xvfb's display number, openbox's ready line and trayer's window.
constexpr std::chrono::milliseconds startTimeout = std::chrono::seconds(30);
// Limits each helper tool to 30 s; runTool throws when a tool runs longer.
constexpr int toolTimeoutMs = 30000;

// One desktop and nothing else: no menus, nothing started with it, and of the key and mouse bindings
// only the two ways a user closes a window: Alt+F4 and the title bar's close button.
const QByteArray windowManagerConfiguration = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <keyboard><keybind key="A-F4"><action name="Close"/></keybind></keyboard>
  <mouse><context name="Close"><mousebind button="Left" action="Click"><action name="Close"/></mousebind></context></mouse>
</openbox_config>
)";

// Throws instead of returning false, so the constructor fails when the configuration cannot be
// written.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        throw std::runtime_error("DesktopSession: cannot write " + path.toStdString());
}

// A line of `xwininfo -root -tree`:
//      0x400003 "panel": ("panel" "trayer")  2x24+0+0  +1278+0
//      0x400022 (has no name): ()  1x1+-1+-1  +-1+-1
const QRegularExpression treeLine(QStringLiteral(
    R"re(^( *)(0x[0-9a-f]+) (?:"(.*)"|\(has no name\)): \((.*)\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$)re"));
// Splits the class list of a tree line into instance and class. For ("panel" "trayer") the
// instance is panel and the class is trayer. An empty () does not match, so both names stay empty.
const QRegularExpression classPart(QStringLiteral(R"re(^"(.*)" (?:"(.*)"|\(none\))$)re"));

} // namespace

// Throws when the temporary folder cannot be made. Otherwise it creates the home, XDG and log
// folders before any program starts.
DesktopSession::DesktopSession(TrayHost tray)
{
    if (!m_folder.isValid())
        throw std::runtime_error("DesktopSession: no temporary folder");
    const QDir folder(m_folder.path());
    for (const char* sub : {"home/.config", "home/.local/share", "home/.local/state", "home/.cache", "home/runtime", "logs"})
        folder.mkpath(QString::fromLatin1(sub));
    // Makes the runtime directory owner-only, as the XDG base directory rules ask of
    // XDG_RUNTIME_DIR.
    QFile::setPermissions(runtimeDirectory(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    writeFile(path(QStringLiteral("openbox.xml")), windowManagerConfiguration);

    // The display comes first because start() and environment() need m_display, which startDisplay
    // sets.
    startDisplay();
    startWindowManager();
    if (tray == TrayHost::running)
        startTrayHost();
}

DesktopSession::~DesktopSession()
{
    // The clients first, while the server still answers them.
    m_trayer.reset();
    m_windowManager.reset();
    m_server.reset();
}

QList<qint64> DesktopSession::processIds() const
{
    // The server and the window manager exist in every constructed session; the tray host exists
    // only when it was started.
    QList<qint64> ids{m_server->processId(), m_windowManager->processId()};
    if (m_trayer)
        ids << m_trayer->processId();
    return ids;
}

QString DesktopSession::home() const
{
    return path(QStringLiteral("home"));
}

QString DesktopSession::configHome() const
{
    return path(QStringLiteral("home/.config"));
}

QString DesktopSession::dataHome() const
{
    return path(QStringLiteral("home/.local/share"));
}

QString DesktopSession::runtimeDirectory() const
{
    return path(QStringLiteral("home/runtime"));
}

QProcessEnvironment DesktopSession::environment() const
{
    // Built anew on each call, so every start() and runTool call sees the current m_display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Whatever would lead a program to another desktop, session or bus.
    for (const char* variable : {"WAYLAND_DISPLAY", "SESSION_MANAGER", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP",
                                 "DESKTOP_SESSION", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "GTK_MODULES"})
        environment.remove(QString::fromLatin1(variable));
    // Empty until startDisplay has read the display number.
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("XAUTHORITY"), path(QStringLiteral("home/.Xauthority")));   // none: the server asks for none
    environment.insert(QStringLiteral("HOME"), home());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
    environment.insert(QStringLiteral("XDG_STATE_HOME"), path(QStringLiteral("home/.local/state")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("home/.cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDirectory());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Sockets that do not exist: no session bus, so no tray over D-Bus and no accessibility bus, and no
    // system bus, so nothing is announced on the network through the machine's Avahi daemon.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + path(QStringLiteral("no-bus")));
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=") + path(QStringLiteral("no-system-bus")));
    environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    return environment;
}

std::unique_ptr<DesktopProcess> DesktopSession::start(const QString& program, const QStringList& arguments) const
{
    // The counter increases on every start(). openbox gets 1 and trayer 2, so the next program,
    // /usr/bin/foo, logs to logs/3-foo.log.
    const QString log = path(QStringLiteral("logs/%1-%2.log").arg(++m_started).arg(QFileInfo(program).fileName()));
    return std::make_unique<DesktopProcess>(program, arguments, environment(), log);
}

void DesktopSession::startDisplay()
{
    // The server writes the display number it took on the given descriptor once it accepts clients.
    m_server = std::make_unique<DesktopProcess>(
        QStringLiteral("Xvfb"),
        QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                    QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("%1x%2x24").arg(screenSize.width()).arg(screenSize.height()),
                    QStringLiteral("-nocursor")},
        QProcessEnvironment::systemEnvironment(), path(QStringLiteral("logs/Xvfb.log")));
    // Xvfb gets the system environment because environment() needs the display number that this
    // line reads.
    const std::optional<QByteArray> number = m_server->readLine(startTimeout);
    bool isNumber = false;
    // A missing line, or text that is not an unsigned number, fails the start.
    if (number)
        number->toUInt(&isNumber);
    if (!isNumber)
        throw std::runtime_error("DesktopSession: Xvfb gave no display number: " + m_server->output().toStdString());
    // For example, the line "1" gives the display ":1".
    m_display = QLatin1Char(':') + QString::fromLatin1(*number);
}

void DesktopSession::startWindowManager()
{
    // openbox runs the start-up command once it manages the screen.
    m_windowManager = start(QStringLiteral("openbox"),
                            {QStringLiteral("--sm-disable"), QStringLiteral("--config-file"), path(QStringLiteral("openbox.xml")),
                             QStringLiteral("--startup"), QStringLiteral("/bin/echo openbox-ready")});
    // echo inherits openbox's standard output, so its line arrives in this process's buffer.
    if (m_windowManager->readLine(startTimeout) != QByteArray("openbox-ready"))
        throw std::runtime_error("DesktopSession: openbox did not start: " + m_windowManager->output().toStdString());
}

void DesktopSession::startTrayHost()
{
    m_trayer = start(QStringLiteral("trayer"),
                     {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                      QStringLiteral("--widthtype"), QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("24"),
                      QStringLiteral("--SetDockType"), QStringLiteral("true"), QStringLiteral("--SetPartialStrut"),
                      QStringLiteral("true"), QStringLiteral("--transparent"), QStringLiteral("false")});
    // Waits for a visible window named "panel" whose class is trayer. Other panels are dropped.
    const std::optional<Window> host = waitForWindow(
        [this] {
            QList<Window> hosts = visibleWindows(QStringLiteral("panel"));
            hosts.removeIf([](const Window& window) { return window.className != QStringLiteral("trayer"); });
            return hosts;
        },
        startTimeout);
    if (!host)
        throw std::runtime_error("DesktopSession: trayer showed no window: " + m_trayer->output().toStdString());
    // trayIcons and trayHost find the host by this id.
    m_trayHostId = host->id;
}

QList<DesktopSession::Window> DesktopSession::windows() const
{
    QList<Window> windows;
    // Works as a stack. Entries leave once a line at the same or a smaller indentation appears.
    QList<QPair<int, quint64>> ancestors;   // indentation and id of the windows above the current line
    const QList<QByteArray> lines = windowTree().split('\n');
    for (const QByteArray& line : lines) {
        // Header and blank lines do not match and are skipped.
        const QRegularExpressionMatch match = treeLine.match(QString::fromUtf8(line));
        if (!match.hasMatch())
            continue;
        const int indentation = int(match.capturedLength(1));
        // After popping, the last entry is the nearest line with less indentation, which is the
        // parent.
        while (!ancestors.isEmpty() && ancestors.last().first >= indentation)
            ancestors.removeLast();
        Window window;
        // Hexadecimal, so 0x400003 becomes 4194307.
        window.id = match.captured(2).toULongLong(nullptr, 16);
        window.name = match.captured(3);
        const QRegularExpressionMatch classes = classPart.match(match.captured(4));
        if (classes.hasMatch()) {
            window.instanceName = classes.captured(1);
            window.className = classes.captured(2);
        }
        // The position is the absolute one (groups 7 and 8), not the offset in the parent.
        // "2x24+0+0  +1278+0" gives QRect(1278, 0, 2, 24).
        window.geometry = QRect(match.captured(7).toInt(), match.captured(8).toInt(), match.captured(5).toInt(),
                                match.captured(6).toInt());
        // The root window has no ancestor and gets parent 0.
        window.parent = ancestors.isEmpty() ? 0 : ancestors.last().second;
        ancestors.append({indentation, window.id});
        windows.append(window);
    }
    return windows;
}

QByteArray DesktopSession::windowTree() const
{
    // xwininfo walks the tree one request at a time and stops at a window that went in between; the
    // tree is then read again, as it is now.
    const QStringList arguments{QStringLiteral("-root"), QStringLiteral("-tree")};
    // Makes up to 10 attempts, and only a window that vanished mid-walk causes a retry.
    for (int attempt = 1;; ++attempt) {
        try {
            return runTool(QStringLiteral("xwininfo"), arguments);
        } catch (const std::runtime_error& error) {
            // Xlib names the error "BadWindow" or "Bad Window", after asking for a gone window's geometry.
            const QByteArray text(error.what());
            // Other errors, and the tenth failure, go to the caller unchanged.
            if (attempt == 10 || !(text.contains("BadWindow") || text.contains("Bad Window")))
                throw;
        }
    }
}

QList<DesktopSession::Window> DesktopSession::visibleWindows() const
{
    // The visible ids are read before the tree, so a window that appears in between is left out.
    const QSet<quint64> visible = visibleIds();
    QList<Window> found = windows();
    found.removeIf([&visible](const Window& window) { return !visible.contains(window.id); });
    return found;
}

QSet<quint64> DesktopSession::visibleIds() const
{
    // xdotool finds the windows whose map state is viewable, at any depth.
    return ids(runTool(QStringLiteral("xdotool"),
                       {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QString()}, true));
}

QList<DesktopSession::Window> DesktopSession::visibleWindows(const QString& name) const
{
    QList<Window> found = visibleWindows();
    // Keeps only windows whose name matches exactly.
    found.removeIf([&name](const Window& window) { return window.name != name; });
    return found;
}

QList<DesktopSession::Window> DesktopSession::visibleWindows(QSize size) const
{
    QList<Window> found = visibleWindows();
    // Compares only the size, not the position.
    found.removeIf([size](const Window& window) { return window.geometry.size() != size; });
    return found;
}

std::optional<DesktopSession::Window> DesktopSession::activeWindow() const
{
    // With no active window the output is empty, and the function returns none.
    const QSet<quint64> active = ids(runTool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}, true));
    const QList<Window> all = windows();
    const auto found = std::find_if(all.begin(), all.end(), [&active](const Window& window) { return active.contains(window.id); });
    if (found == all.end())
        return std::nullopt;
    return *found;
}

QList<DesktopSession::Window> DesktopSession::trayIcons() const
{
    // trayer holds a socket window for each icon; the icon's own window sits in it and carries the
    // class of the program that shows it. An icon counts once trayer has made room for it and the
    // window manager has put trayer back at the right end, so that its place holds for a click.
    const QSet<quint64> visible = visibleIds();
    const QList<Window> all = windows();
    const auto host = std::find_if(all.begin(), all.end(), [this](const Window& window) { return window.id == m_trayHostId; });
    // QRect::right() is x + width - 1. On a 1280-wide screen, trayer at x 1278 with width 2 gives
    // 1279, which passes. A host elsewhere yields no icons.
    if (host == all.end() || host->geometry.right() != screenSize.width() - 1)
        return {};
    // Grows as the walk goes on. This works because windows() lists each parent before its
    // children, so every window nested at any depth under the host is found.
    QSet<quint64> inHost{m_trayHostId};
    QList<Window> icons;
    for (const Window& window : all) {
        if (!inHost.contains(window.parent))
            continue;
        inHost.insert(window.id);
        // Counts as an icon any window with a class other than trayer that is visible, not empty
        // and lies fully inside the host.
        if (!window.className.isEmpty() && window.className != QStringLiteral("trayer") && visible.contains(window.id)
            && !window.geometry.isEmpty() && host->geometry.contains(window.geometry))
            icons.append(window);
    }
    return icons;
}

DesktopSession::Window DesktopSession::trayHost() const
{
    const QList<Window> all = windows();
    const auto host = std::find_if(all.begin(), all.end(), [this](const Window& window) { return window.id == m_trayHostId; });
    // Throws when the stored host id is no longer in the tree, and reports trayer's output when a
    // tray was started.
    if (host == all.end())
        throw std::runtime_error("DesktopSession: trayer's window is gone: "
                                 + (m_trayer ? m_trayer->output().toStdString() : std::string("no tray host started")));
    return *host;
}

std::optional<DesktopSession::Window> DesktopSession::waitForWindow(const std::function<QList<Window>()>& query,
                                                                     std::chrono::milliseconds timeout) const
{
    std::optional<Window> found;
    // The query runs again each time eventually calls the predicate. found keeps the first window
    // of the first non-empty result.
    eventually(
        [&] {
            const QList<Window> windows = query();
            if (!windows.isEmpty())
                found = windows.first();
            return found.has_value();
        },
        timeout);
    // Stays empty when no query returned a window before eventually gave up.
    return found;
}

std::optional<DesktopSession::Window> DesktopSession::waitForVisibleWindow(const QString& name,
                                                                            std::chrono::milliseconds timeout) const
{
    return waitForWindow([&] { return visibleWindows(name); }, timeout);
}

std::optional<DesktopSession::Window> DesktopSession::waitForVisibleWindow(QSize size, std::chrono::milliseconds timeout) const
{
    return waitForWindow([&] { return visibleWindows(size); }, timeout);
}

std::optional<DesktopSession::Window> DesktopSession::waitForTrayIcon(std::chrono::milliseconds timeout) const
{
    return waitForWindow([this] { return trayIcons(); }, timeout);
}

void DesktopSession::click(QPoint point) const
{
    // --sync waits until the pointer has arrived before the left button is clicked.
    runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(point.x()),
                                        QString::number(point.y()), QStringLiteral("click"), QStringLiteral("1")});
}

void DesktopSession::clickCloseButton(const Window& window) const
{
    // openbox draws the title bar in the frame it puts the window in, the close button at its right end.
    const QList<Window> all = windows();
    // The frame is the window's parent in the tree. A frame that does not start above the window
    // leaves no room for a title bar.
    const auto frame = std::find_if(all.begin(), all.end(), [&window](const Window& each) { return each.id == window.parent; });
    if (frame == all.end() || frame->geometry.top() >= window.geometry.top())
        throw std::runtime_error("DesktopSession: the window has no title bar: " + window.name.toStdString());
    // Clicks 10 px left of the frame's right edge, halfway down the title bar. A frame top of 100
    // and a window top of 124 give y = 112.
    click(QPoint(frame->geometry.right() - 10, (frame->geometry.top() + window.geometry.top()) / 2));
}

void DesktopSession::pressKeys(const QString& keys) const
{
    // --clearmodifiers keeps held modifiers from changing the keys that are sent.
    runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

void DesktopSession::screenshot(const QString& path) const
{
    // Captures the whole root window of this display into path.
    runTool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
}

QByteArray DesktopSession::runTool(const QString& tool, const QStringList& arguments, bool emptyResultIsFine) const
{
    QProcess process;
    // Runs with the session's environment, so each tool talks to this display and not to the
    // machine's own.
    process.setProcessEnvironment(environment());
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(tool, arguments);
    const bool finished = process.waitForFinished(toolTimeoutMs);
    const QByteArray output = process.readAllStandardOutput();
    // xdotool's search ends with 1 when it finds nothing.
    const bool found = process.exitStatus() == QProcess::NormalExit
        && (process.exitCode() == 0 || (emptyResultIsFine && process.exitCode() == 1 && output.trimmed().isEmpty()));
    if (!finished || !found) {
        // A tool that failed or timed out is killed and reaped before its standard error goes into
        // the exception.
        process.kill();
        process.waitForFinished(toolTimeoutMs);
        throw std::runtime_error(QStringLiteral("DesktopSession: %1 %2 failed: %3")
                                     .arg(tool, arguments.join(QLatin1Char(' ')),
                                          QString::fromUtf8(process.readAllStandardError()))
                                     .toStdString());
    }
    return output;
}

QSet<quint64> DesktopSession::ids(const QByteArray& idLines)
{
    QSet<quint64> ids;
    for (const QByteArray& line : idLines.split('\n')) {
        bool ok = false;
        // Reads each line as a decimal id. Lines that do not parse, such as the empty last one,
        // are dropped.
        const quint64 id = line.trimmed().toULongLong(&ok);
        if (ok)
            ids.insert(id);
    }
    return ids;
}
