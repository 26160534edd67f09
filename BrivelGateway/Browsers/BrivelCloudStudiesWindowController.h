#pragma once

#include "BrivelGateway/App/ReusableWindow.h"

#include <QString>

// The window of the studies in the cloud. While it is open, showing it again only brings it
// forward; once the user closed it, the next show builds a new window with a fresh screen and view
// model, so the filters and rows start empty again. Lives on the GUI thread.
class BrivelCloudStudiesWindowController {
public:
    inline static const QString title = QStringLiteral("Brivel Cloud Studies");
    static constexpr QSize contentSize{1200, 700};

    explicit BrivelCloudStudiesWindowController(WindowContentFactory content = {});

    // Brings the open window forward; otherwise builds, centres and shows a new one.
    void show();
    QWidget* window() const { return m_window.window(); }

private:
    WindowContentFactory m_content;
    ReusableWindow m_window;
};
