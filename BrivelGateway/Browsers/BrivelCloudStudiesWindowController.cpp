#include "BrivelGateway/Browsers/BrivelCloudStudiesWindowController.h"

#include <QWidget>

BrivelCloudStudiesWindowController::BrivelCloudStudiesWindowController(WindowContentFactory content)
    : m_content(std::move(content))
{
}

BrivelCloudStudiesWindowController::~BrivelCloudStudiesWindowController()
{
    ReusableWindow::dispose(std::move(m_window));
}

void BrivelCloudStudiesWindowController::show()
{
    if (!m_window) {
        m_window = ReusableWindow::makeWindow(ReusableWindow::standardFlags, title, contentSize);
        ReusableWindow::fillWith(*m_window, m_content);
        ReusableWindow::centre(*m_window, ReusableWindow::visibleFrame(nullptr));
    }
    ReusableWindow::bringForward(*m_window);
}
