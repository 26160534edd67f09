#pragma once

#include "BrivelGateway/WindowKit/ReusableWindow.h"

#include <QString>

#include <functional>
#include <memory>

class QMainWindow;
class QMenuBar;

// The dashboard window: a main window whose menu bar holds the application's menus. Built once and
// kept for the life of the process: closing it hides it, and showing it again brings the same window,
// with the same view and its running checks, forward. Lives on the GUI thread.
class DashboardWindowController {
public:
    using MenuBarFiller = std::function<void(QMenuBar&)>;
    using ClosedHandler = std::function<void()>;

    inline static const QString title = QStringLiteral("Brivel Gateway");
    static constexpr QSize contentSize{1180, 860};

    // closed runs each time the user closes the window.
    explicit DashboardWindowController(WindowContentFactory content = {}, MenuBarFiller menus = {},
                                       ClosedHandler closed = {});
    ~DashboardWindowController();

    // Brings the window forward, building and centring it the first time.
    void show();
    QMainWindow* window() const;

private:
    WindowContentFactory m_content;
    MenuBarFiller m_menus;
    ClosedHandler m_closed;
    std::unique_ptr<QMainWindow> m_window;
};
