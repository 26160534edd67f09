/*
 * Builds the dashboard window on the first show and reuses it afterwards. WA_DeleteOnClose is
 * switched off so closing only hides the window. The controller's destructor passes the window to
 * ReusableWindow::dispose.
 */
#include "BrivelGateway/App/DashboardWindowController.h"

#include "BrivelGateway/WindowKit/WindowCloseWatcher.h"

#include <QMainWindow>
#include <QMenuBar>

DashboardWindowController::DashboardWindowController(WindowContentFactory content, MenuBarFiller menus,
                                                     ClosedHandler closed)
    : m_content(std::move(content)), m_menus(std::move(menus)), m_closed(std::move(closed))
{
}

DashboardWindowController::~DashboardWindowController()
{
    ReusableWindow::dispose(std::move(m_window));
}

void DashboardWindowController::show()
{
    if (!m_window) {
        m_window = std::make_unique<QMainWindow>(nullptr, ReusableWindow::standardFlags);
        m_window->setAttribute(Qt::WA_DeleteOnClose, false);
        m_window->setWindowTitle(title);
        // An empty factory, or one that returns null, leaves a blank widget as content, so the
        // window always has a central widget.
        std::unique_ptr<QWidget> view = m_content ? m_content() : nullptr;
        m_window->setCentralWidget(view ? view.release() : new QWidget);   // the window takes it
        if (m_menus)
            m_menus(*m_window->menuBar());
        // The menu bar takes its height above the content.
        m_window->resize(contentSize.width(), contentSize.height() + m_window->menuBar()->sizeHint().height());
        ReusableWindow::centre(*m_window, ReusableWindow::visibleFrame(nullptr));
        if (m_closed)
            WindowCloseWatcher::watch(*m_window, m_closed);
    }
    ReusableWindow::bringForward(*m_window);
}

QMainWindow* DashboardWindowController::window() const
{
    return m_window.get();
}
