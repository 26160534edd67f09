#pragma once

#include "BrivelGateway/WindowKit/ReusableWindow.h"

#include <QString>

#include <functional>

// The window of the bug-report form. Lives on the GUI thread.
class GatewayBugReportWindowController {
public:
    // The form gets what closes its own window; it does nothing once the window is gone.
    using ContentFactory = std::function<std::unique_ptr<QWidget>(std::function<void()> onClose)>;

    inline static const QString title = QStringLiteral("Report a Bug");
    static constexpr QSize contentSize{760, 620};

    explicit GatewayBugReportWindowController(ContentFactory content = {});

    // Brings the window forward while it is visible; otherwise builds a new one.
    void show();
    QWidget* window() const { return m_window.window(); }

private:
    ContentFactory m_content;
    ReusableWindow m_window;
};
