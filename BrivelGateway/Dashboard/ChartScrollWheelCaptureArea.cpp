/*
 * Catches wheel scrolling over a transparent area by filtering the events of its top-level QWindow
 * rather than its own. The filter is installed when the area is shown, moved when its parent
 * changes, and removed on destruction. Each wheel event whose position falls inside the area's
 * rectangle becomes a vertical pixel delta passed to the callback.
 */
#include "BrivelGateway/Dashboard/ChartScrollWheelCaptureArea.h"

#include <QWheelEvent>
#include <QWindow>

#include <cmath>

ChartScrollWheelCaptureArea::ChartScrollWheelCaptureArea(QWidget* parent) : QWidget(parent)
{
    // Lets clicks and hovering reach the chart beneath; wheel events reach this area only through
    // the window filter.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

ChartScrollWheelCaptureArea::~ChartScrollWheelCaptureArea()
{
    removeMonitor();
}

std::optional<double> ChartScrollWheelCaptureArea::verticalScrollDelta(const QPoint& pixelDelta, const QPoint& angleDelta)
{
    const bool precise = !pixelDelta.isNull();
    // A plain wheel notch reports an angle delta of 120, so one notch down, (0, -120), gives -10
    // pixels.
    const QPointF delta = precise ? QPointF(pixelDelta) : QPointF(angleDelta) / 120.0 * pixelsPerNotch;
    // Written as a negated less-than so that equal movement, including no movement at all, gives
    // no delta.
    if (!(std::fabs(delta.x()) < std::fabs(delta.y())))
        return std::nullopt;
    return delta.y();
}

bool ChartScrollWheelCaptureArea::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        installMonitor();
        break;
    case QEvent::ParentChange:
        removeMonitor();   // another window perhaps: watched again when shown there
        if (isVisible())
            installMonitor();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

// The window sees each wheel event once, before the widget under the pointer and whatever
// scrolls around it do; watching it there finds the events over this area whichever widget gets them.
bool ChartScrollWheelCaptureArea::eventFilter(QObject* watched, QEvent* event)
{
    // The area's rectangle is mapped into window coordinates, the same coordinates as the position
    // the QWindow receives.
    if (event->type() == QEvent::Wheel && watched == m_monitoredWindow && isVisible()) {
        const auto* wheel = static_cast<const QWheelEvent*>(event);
        const QRectF area(mapTo(window(), QPoint(0, 0)), QSizeF(size()));
        if (area.contains(wheel->position())) {
            if (const std::optional<double> delta = verticalScrollDelta(wheel->pixelDelta(), wheel->angleDelta());
                delta && m_onScroll)
                m_onScroll(*delta);
        }
    }
    // Returning false never consumes the event, so enclosing scroll views still scroll.
    return false;
}

void ChartScrollWheelCaptureArea::installMonitor()
{
    // Keeps the filter from being installed a second time while a window is already watched.
    if (m_monitoredWindow)
        return;
    // If the top-level window has no handle yet, nothing is watched until the next Show or parent
    // change.
    if (QWindow* handle = window()->windowHandle()) {
        handle->installEventFilter(this);
        m_monitoredWindow = handle;
    }
}

void ChartScrollWheelCaptureArea::removeMonitor()
{
    if (m_monitoredWindow)
        m_monitoredWindow->removeEventFilter(this);
    // QPointer also turns null by itself if the watched window is destroyed first.
    m_monitoredWindow = nullptr;
}
