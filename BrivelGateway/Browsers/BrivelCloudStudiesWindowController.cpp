#include "BrivelGateway/Browsers/BrivelCloudStudiesWindowController.h"

#include <QWidget>

BrivelCloudStudiesWindowController::BrivelCloudStudiesWindowController(WindowContentFactory content)
    : m_content(std::move(content))
{
}

void BrivelCloudStudiesWindowController::show()
{
    m_window.show([this] {
        std::unique_ptr<QWidget> window = ReusableWindow::makeWindow(ReusableWindow::standardFlags, title, contentSize);
        ReusableWindow::fillWith(*window, m_content);
        return window;
    });
}
