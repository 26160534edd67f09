#pragma once

#include "BrivelGateway/App/ReusableWindow.h"

#include <QString>

#include <memory>

// The window of the studies in the cloud. Built once and kept when closed: showing it again brings
// the same window, with what it had loaded, forward. Lives on the GUI thread.
class BrivelCloudStudiesWindowController {
public:
    inline static const QString title = QStringLiteral("Brivel Cloud Studies");
    static constexpr QSize contentSize{1200, 700};

    explicit BrivelCloudStudiesWindowController(WindowContentFactory content = {});
    ~BrivelCloudStudiesWindowController();

    // Brings the window forward, building and centring it the first time.
    void show();
    QWidget* window() const { return m_window.get(); }

private:
    WindowContentFactory m_content;
    std::unique_ptr<QWidget> m_window;
};
