/*
 * Reports when the pointer enters or leaves a widget to a callback, through an event filter
 * parented to that widget, so the filter is destroyed along with the widget.
 */
#include "BrivelGateway/Dashboard/HoverWatch.h"

#include <QEvent>
#include <QWidget>

HoverWatch::HoverWatch(QWidget* target, Handler handler) : QObject(target), m_handler(std::move(handler))
{
    target->setAttribute(Qt::WA_Hover);
    target->installEventFilter(this);
}

void HoverWatch::watch(QWidget* target, Handler handler)
{
    new HoverWatch(target, std::move(handler));   // the target owns it
}

bool HoverWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter)
        m_handler(true);
    else if (event->type() == QEvent::Leave)
        m_handler(false);
    // The event is passed on unfiltered, so the widget's own handling still sees it.
    return QObject::eventFilter(watched, event);
}
