/*
 * Shows the preferences window through a ReusableWindow, building a standard window of fixed title
 * and size from the stored content factory.
 */
#include "BrivelGateway/Shell/PreferencesWindowController.h"

#include <QWidget>

PreferencesWindowController::PreferencesWindowController(WindowContentFactory content) : m_content(std::move(content))
{
}

void PreferencesWindowController::show()
{
    m_window.show([this] {
        std::unique_ptr<QWidget> window = ReusableWindow::makeWindow(ReusableWindow::standardFlags, title, contentSize);
        ReusableWindow::fillWith(*window, m_content);
        ReusableWindow::dropContentOnClose(*window);
        return window;
    });
}
