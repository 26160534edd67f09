#pragma once

#include "BrivelGateway/App/ReusableWindow.h"

#include <QString>

// The window of the studies held on this computer. A closed window is dropped, so the next request
// builds a fresh one. Lives on the GUI thread.
class LocalStudiesWindowController {
public:
    inline static const QString title = QStringLiteral("Local Studies");
    static constexpr QSize contentSize{1200, 700};

    explicit LocalStudiesWindowController(WindowContentFactory content = {});

    // Brings the window forward while it is visible; otherwise builds a new one.
    void show();
    QWidget* window() const { return m_window.window(); }

private:
    WindowContentFactory m_content;
    ReusableWindow m_window;
};
