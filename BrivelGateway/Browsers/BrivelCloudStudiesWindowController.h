#pragma once

#include "BrivelGateway/WindowKit/ReusableWindow.h"
#include "BrivelGateway/Browsers/BrivelCloudBrowserServices.h"

#include <QString>

// The window of the studies in the cloud. While it is open, showing it again only brings it
// forward; closing it drops it at once with its screen and view model, so the next show builds a
// new window whose filters and rows start empty again. Lives on the GUI thread.
class BrivelCloudStudiesWindowController {
public:
    inline static const QString title = QStringLiteral("Brivel Cloud Studies");
    static constexpr QSize contentSize{1200, 700};

    explicit BrivelCloudStudiesWindowController(WindowContentFactory content = {});

    // The cloud studies screen over these services, a new one with a fresh view model for each window.
    static WindowContentFactory screen(BrivelCloudBrowserServices services);

    // Brings the open window forward; otherwise builds, centres and shows a new one.
    void show();
    QWidget* window() const { return m_window.window(); }

private:
    WindowContentFactory m_content;
    ReusableWindow m_window;
};
