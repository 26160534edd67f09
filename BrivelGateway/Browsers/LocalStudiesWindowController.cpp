#include "BrivelGateway/Browsers/LocalStudiesWindowController.h"

#include <QWidget>

LocalStudiesWindowController::LocalStudiesWindowController(WindowContentFactory content) : m_content(std::move(content))
{
}

void LocalStudiesWindowController::show()
{
    m_window.show([this] {
        std::unique_ptr<QWidget> window = ReusableWindow::makeWindow(ReusableWindow::standardFlags, title, contentSize);
        ReusableWindow::fillWith(*window, m_content);
        return window;
    });
}
