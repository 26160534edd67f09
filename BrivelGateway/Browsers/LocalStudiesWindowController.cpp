/*
 * Builds the local studies window on demand through the ReusableWindow, filling it from the
 * content factory, and drops it as soon as it closes so the next show() builds a fresh one.
 */
#include "BrivelGateway/Browsers/LocalStudiesWindowController.h"

#include "BrivelGateway/Browsers/BrivelGatewayLocalStudyTableView.h"
#include "BrivelGateway/WindowKit/WindowCloseWatcher.h"

#include <QWidget>

LocalStudiesWindowController::LocalStudiesWindowController(WindowContentFactory content) : m_content(std::move(content))
{
}

LocalStudiesWindowController::~LocalStudiesWindowController() = default;

WindowContentFactory LocalStudiesWindowController::screen(LocalBrowserServices services)
{
    // The services are captured by value, so every call of the factory makes a new table view over
    // the same services.
    return [services]() -> std::unique_ptr<QWidget> { return std::make_unique<BrivelGatewayLocalStudyTableView>(services); };
}

void LocalStudiesWindowController::show()
{
    m_window.show([this] {
        std::unique_ptr<QWidget> window = ReusableWindow::makeWindow(ReusableWindow::standardFlags, title, contentSize);
        ReusableWindow::fillWith(*window, m_content);
        // Dropping on close is what makes the next show() build anew instead of raising this
        // window.
        WindowCloseWatcher::watch(*window, [this] { m_window.drop(); });
        return window;
    });
}
