/*
 * Builds the cloud studies window on demand and reuses it while it is open. screen() turns a set
 * of services into a factory, and show() gives ReusableWindow a builder that makes a window with
 * the class's title and size and fills it from the stored factory.
 */
#include "BrivelGateway/Browsers/BrivelCloudStudiesWindowController.h"

#include "BrivelGateway/Browsers/BrivelCloudQidoStudyTableView.h"
#include "BrivelGateway/WindowKit/WindowCloseWatcher.h"

#include <QWidget>

BrivelCloudStudiesWindowController::BrivelCloudStudiesWindowController(WindowContentFactory content)
    : m_content(std::move(content))
{
}

WindowContentFactory BrivelCloudStudiesWindowController::screen(BrivelCloudBrowserServices services)
{
    // The services are captured by value, so every view the factory makes gets its own copy of
    // them.
    return [services]() -> std::unique_ptr<QWidget> {
        return std::make_unique<BrivelCloudQidoStudyTableView>(services);
    };
}

void BrivelCloudStudiesWindowController::show()
{
    m_window.show([this] {
        std::unique_ptr<QWidget> window = ReusableWindow::makeWindow(ReusableWindow::standardFlags, title, contentSize);
        ReusableWindow::fillWith(*window, m_content);
        // Closing drops the window with its screen and view model: nothing it held stays around.
        WindowCloseWatcher::watch(*window, [this] { m_window.drop(); });
        return window;
    });
}
