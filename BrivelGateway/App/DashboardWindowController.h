#pragma once

#include "BrivelGateway/App/ReusableWindow.h"

#include <QString>

#include <functional>

class QMainWindow;
class QMenuBar;

// The dashboard window: a main window whose menu bar holds the application's menus. Lives on the GUI thread.
class DashboardWindowController {
public:
    using MenuBarFiller = std::function<void(QMenuBar&)>;

    inline static const QString title = QStringLiteral("Brivel Gateway");
    static constexpr QSize contentSize{1180, 860};

    explicit DashboardWindowController(WindowContentFactory content = {}, MenuBarFiller menus = {});

    // Brings the window forward while it is visible; otherwise builds a new one.
    void show();
    QMainWindow* window() const;

private:
    WindowContentFactory m_content;
    MenuBarFiller m_menus;
    ReusableWindow m_window;
};
