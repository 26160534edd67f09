#pragma once

#include "BrivelGateway/WindowKit/ReusableWindow.h"
#include "BrivelGateway/Browsers/LocalBrowserServices.h"

#include <QString>

// The window of the studies held on this computer. Closing it drops it at once, with its screen and
// view model, so the next request builds a fresh one and never raises a closing window. Lives on the
// GUI thread.
class LocalStudiesWindowController {
public:
    inline static const QString title = QStringLiteral("Local Studies");
    static constexpr QSize contentSize{1200, 700};

    explicit LocalStudiesWindowController(WindowContentFactory content = {});
    ~LocalStudiesWindowController();

    // The local studies screen over these services, a new one for each window.
    static WindowContentFactory screen(LocalBrowserServices services);

    // Brings the window forward while it is open; otherwise builds a new one.
    void show();
    QWidget* window() const { return m_window.window(); }

private:
    WindowContentFactory m_content;
    ReusableWindow m_window;
};
