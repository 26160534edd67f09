#pragma once

// Wheel events as the window system hands them to a window, and a count of those that reach a widget.
#include <QCoreApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

// At a point of the window: the window sees it first, then the widget under the point and, while
// none takes it, the widgets around it (Qt passes on only the events that came from the system).
inline void sendWheel(QWidget& window, QPointF at, QPoint pixelDelta, QPoint angleDelta)
{
    QWheelEvent event(at, window.mapToGlobal(at), pixelDelta, angleDelta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QCoreApplication::instance()->notify(window.windowHandle(), &event);   // sendEvent() would unmark it
}

class WheelCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Wheel)
            ++count;
        return false;
    }
};
