/*
 * Shows the bug-report window through a ReusableWindow, building a standard window around the form
 * from the stored factory and handing the form an action that closes that same window.
 */
#include "BrivelGateway/Shell/GatewayBugReportWindowController.h"

#include <QPointer>
#include <QWidget>

GatewayBugReportWindowController::GatewayBugReportWindowController(ContentFactory content)
    : m_content(std::move(content))
{
}

void GatewayBugReportWindowController::show()
{
    m_window.show([this] {
        std::unique_ptr<QWidget> window = ReusableWindow::makeWindow(ReusableWindow::standardFlags, title, contentSize);
        WindowContentFactory content;
        if (m_content) {
            // The QPointer becomes null once the window is destroyed, so a close action kept by
            // the form after that does nothing.
            content = [this, closable = QPointer<QWidget>(window.get())] {
                return m_content([closable] {
                    if (closable)
                        closable->close();
                });
            };
        }
        ReusableWindow::fillWith(*window, content);
        return window;
    });
}
