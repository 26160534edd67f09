#pragma once

#include "tests/support/DesktopProcess.h"

#include <QList>
#include <QPoint>
#include <QProcessEnvironment>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// A desktop of a test's own: Xvfb on a display number the server picks (no TCP), openbox as the window
// manager (a minimal configuration, no session manager, nothing started with it) and, unless a test
// asks for a desktop without one, trayer as the tray host along the top edge. Programs started in it get a fresh HOME with its XDG folders, the xcb
// platform and bus addresses that lead nowhere, so Qt's tray icon embeds itself in trayer over XEmbed
// and nothing reaches a real bus. Windows are looked up and clicked with xdotool and
// xwininfo, the screen is captured with ImageMagick's import. Everything started goes with the
// session, in process groups, also when a test fails half way. The test process itself never
// connects to the display. Throws std::runtime_error when a part cannot start or a tool fails.
class DesktopSession {
public:
    struct Window {
        quint64 id = 0;
        QString name;
        QString instanceName;   // the two parts of WM_CLASS; empty when the window has none
        QString className;
        QRect geometry;         // on the screen
        quint64 parent = 0;
    };

    static constexpr QSize screenSize{1280, 800};
    static constexpr std::chrono::milliseconds defaultTimeout = std::chrono::seconds(20);

    enum class TrayHost { running, none };

    explicit DesktopSession(TrayHost tray = TrayHost::running);
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    QString display() const { return m_display; }
    // The server, the window manager and the tray host when there is one.
    QList<qint64> processIds() const;

    // The home of the programs started in the session, and its XDG folders.
    QString home() const;
    QString configHome() const;
    QString dataHome() const;
    QString runtimeDirectory() const;
    QProcessEnvironment environment() const;

    // Starts a program on the session's display with its environment; it is stopped when the returned
    // object goes, which must be before the session goes.
    std::unique_ptr<DesktopProcess> start(const QString& program, const QStringList& arguments = {}) const;

    // Every window on the screen, from the root down.
    QList<Window> windows() const;
    // The mapped windows, all of them, those with exactly this name or those of exactly this size.
    QList<Window> visibleWindows() const;
    QList<Window> visibleWindows(const QString& name) const;
    QList<Window> visibleWindows(QSize size) const;
    // The window that has the focus, as the window manager says; none when no window has it.
    std::optional<Window> activeWindow() const;
    // The tray icons embedded in trayer, in its order, once trayer has made room for them.
    QList<Window> trayIcons() const;
    // trayer's own window, as it is now: it grows with the icons it holds.
    Window trayHost() const;

    // The first window the query returns before the timeout passes; none when it never returns one.
    std::optional<Window> waitForWindow(const std::function<QList<Window>()>& query,
                                        std::chrono::milliseconds timeout = defaultTimeout) const;
    std::optional<Window> waitForVisibleWindow(const QString& name, std::chrono::milliseconds timeout = defaultTimeout) const;
    std::optional<Window> waitForVisibleWindow(QSize size, std::chrono::milliseconds timeout = defaultTimeout) const;
    std::optional<Window> waitForTrayIcon(std::chrono::milliseconds timeout = defaultTimeout) const;

    // A left click, with the pointer moved there first.
    void click(QPoint point) const;
    void click(const Window& window) const { click(window.geometry.center()); }
    // A left click on the close button the window manager draws in the window's title bar.
    void clickCloseButton(const Window& window) const;
    // Keys as xdotool names them ("ctrl+comma"), sent to the window that has the focus.
    void pressKeys(const QString& keys) const;

    // The whole screen as a PNG file.
    void screenshot(const QString& path) const;

private:
    QString path(const QString& relative) const { return m_folder.filePath(relative); }
    QByteArray windowTree() const;
    QByteArray runTool(const QString& tool, const QStringList& arguments, bool emptyResultIsFine = false) const;
    QSet<quint64> visibleIds() const;
    static QSet<quint64> ids(const QByteArray& idLines);
    void startDisplay();
    void startWindowManager();
    void startTrayHost();

    QTemporaryDir m_folder;
    QString m_display;
    std::unique_ptr<DesktopProcess> m_server;
    std::unique_ptr<DesktopProcess> m_windowManager;
    std::unique_ptr<DesktopProcess> m_trayer;
    quint64 m_trayHostId = 0;
    mutable int m_started = 0;   // programs started, which number their logs
};
