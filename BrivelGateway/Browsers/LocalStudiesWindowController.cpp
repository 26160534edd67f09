#include "BrivelGateway/Browsers/LocalStudiesWindowController.h"

#include "BrivelGateway/Browsers/BrivelGatewayLocalStudyTableView.h"

#include <QEvent>
#include <QWidget>

#include <functional>

namespace {

// Tells when the window it watches is asked to close; the gateway's windows always accept.
class CloseWatcher final : public QObject {
public:
    CloseWatcher(QWidget& window, std::function<void()> closed) : QObject(&window), m_closed(std::move(closed))
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close && watched == parent())
            m_closed();
        return false;
    }

private:
    std::function<void()> m_closed;
};

} // namespace

LocalStudiesWindowController::LocalStudiesWindowController(WindowContentFactory content) : m_content(std::move(content))
{
}

LocalStudiesWindowController::~LocalStudiesWindowController() = default;

WindowContentFactory LocalStudiesWindowController::screen(LocalBrowserServices services)
{
    return [services]() -> std::unique_ptr<QWidget> { return std::make_unique<BrivelGatewayLocalStudyTableView>(services); };
}

void LocalStudiesWindowController::show()
{
    m_window.show([this] {
        std::unique_ptr<QWidget> window = ReusableWindow::makeWindow(ReusableWindow::standardFlags, title, contentSize);
        ReusableWindow::fillWith(*window, m_content);
        new CloseWatcher(*window, [this] { m_window.drop(); });   // the window owns it
        return window;
    });
}
