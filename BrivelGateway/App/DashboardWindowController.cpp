#include "BrivelGateway/App/DashboardWindowController.h"

#include <QMainWindow>
#include <QMenuBar>

DashboardWindowController::DashboardWindowController(WindowContentFactory content, MenuBarFiller menus)
    : m_content(std::move(content)), m_menus(std::move(menus))
{
}

void DashboardWindowController::show()
{
    m_window.show([this] {
        auto window = std::make_unique<QMainWindow>(nullptr, ReusableWindow::standardFlags);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->setWindowTitle(title);
        std::unique_ptr<QWidget> view = m_content ? m_content() : nullptr;
        window->setCentralWidget(view ? view.release() : new QWidget);   // the window takes it
        if (m_menus)
            m_menus(*window->menuBar());
        // The menu bar takes its height above the content.
        window->resize(contentSize.width(), contentSize.height() + window->menuBar()->sizeHint().height());
        return std::unique_ptr<QWidget>(std::move(window));
    });
}

QMainWindow* DashboardWindowController::window() const
{
    return static_cast<QMainWindow*>(m_window.window());
}
