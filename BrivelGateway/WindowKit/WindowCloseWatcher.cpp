/*
 * Calls a callback when its widget gets a close event, acting as a child QObject that filters that
 * widget's events without ever stopping them.
 */
#include "BrivelGateway/WindowKit/WindowCloseWatcher.h"

#include <QEvent>
#include <QWidget>

void WindowCloseWatcher::watch(QWidget& window, std::function<void()> closed)
{
    new WindowCloseWatcher(window, std::move(closed));   // the window owns it
}

WindowCloseWatcher::WindowCloseWatcher(QWidget& window, std::function<void()> closed)
    : QObject(&window), m_closed(std::move(closed))
{
    window.installEventFilter(this);
}

bool WindowCloseWatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close && watched == parent())
        m_closed();
    // The close event still reaches the window.
    return false;
}
