/*
 * Keeps one top-level window per controller and manages its life. show either raises the visible
 * stored window or builds, centres and raises a new one, and the replaced window is hidden and
 * deleted later through dispose. Windows from makeWindow and makeDialog are only hidden when
 * closed, so the unique_ptr stays their sole owner, and dropContentOnClose frees their content
 * when they close.
 */
#include "BrivelGateway/WindowKit/ReusableWindow.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <utility>

namespace {

std::unique_ptr<QWidget> kept(std::unique_ptr<QWidget> window, const QString& title, QSize size)
{
    // Closing only hides the window, because a window deleting itself would leave its owning
    // unique_ptr dangling.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setWindowTitle(title);
    window->resize(size);
    return window;
}

} // namespace

ReusableWindow::ReusableWindow() = default;
ReusableWindow::~ReusableWindow() = default;

void ReusableWindow::show(const Builder& build)
{
    // While the current window is up, the builder is not called at all.
    if (isVisible()) {
        bringForward(*m_window);
        return;
    }
    std::unique_ptr<QWidget> window = build();
    // nullptr is passed because the new window is not yet visible, so it is centred on the primary
    // screen's available area.
    centre(*window, visibleFrame(nullptr));
    bringForward(*window);
    // The new window is shown before the old one is disposed, and m_window never points at a
    // window already handed to deleteLater.
    dispose(std::exchange(m_window, std::move(window)));
}

bool ReusableWindow::isVisible() const
{
    return m_window && m_window->isVisible();
}

void ReusableWindow::drop()
{
    dispose(std::move(m_window));
}

void ReusableWindow::store(std::unique_ptr<QWidget> window)
{
    dispose(std::exchange(m_window, std::move(window)));
}

std::unique_ptr<QWidget> ReusableWindow::makeWindow(Qt::WindowFlags flags, const QString& title, QSize size)
{
    return kept(std::make_unique<QWidget>(nullptr, flags), title, size);
}

std::unique_ptr<QWidget> ReusableWindow::makeDialog(Qt::WindowFlags flags, const QString& title, QSize size)
{
    return kept(std::make_unique<QDialog>(nullptr, flags), title, size);
}

void ReusableWindow::fillWith(QWidget& window, const WindowContentFactory& content)
{
    auto* layout = new QVBoxLayout(&window);   // owned by the window
    layout->setContentsMargins(0, 0, 0, 0);
    // An empty factory and a factory that returns null both end with a plain QWidget, so the
    // layout always has one child.
    std::unique_ptr<QWidget> view = content ? content() : nullptr;
    layout->addWidget(view ? view.release() : new QWidget);   // the window takes it
}

void ReusableWindow::dropContentOnClose(QWidget& window)
{
    class ContentDropper final : public QObject {
    public:
        using QObject::QObject;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // Only close events of the window this filter is parented to count. Each direct child
            // that is not a window is hidden and deleted after the event.
            if (event->type() == QEvent::Close && watched == parent()) {
                auto* closing = static_cast<QWidget*>(watched);
                for (QWidget* content : closing->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                    if (content->isWindow())
                        continue;   // a sheet or an alert of the window goes with it anyway
                    ReusableWindow::dispose(std::unique_ptr<QWidget>(content));
                }
            }
            return false;
        }
    };
    window.installEventFilter(new ContentDropper(&window));   // owned by the window
}

void ReusableWindow::bringForward(QWidget& window)
{
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

QRect ReusableWindow::visibleFrame(const QWidget* window)
{
    // A hidden window's screen is not used. The code falls back to the primary screen, and with no
    // screen at all the null rectangle makes centre do nothing.
    QScreen* screen = window && window->isVisible() ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void ReusableWindow::centre(QWidget& window, const QRect& frame)
{
    if (frame.isNull())
        return;
    // Example: an 800×600 window in a frame at 0,0 sized 1920×1040 gets centre 959,519 and moves
    // to 560,220.
    QRect placed(QPoint(), window.size());
    placed.moveCenter(frame.center());
    window.move(placed.topLeft());
}
