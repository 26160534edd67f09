/*
 * Draws a dot for every bucket of both transfer series over the plot, inset by a fixed margin, and
 * tracks the pointer. Each move finds the nearest dot within the selection radius, enlarges it and
 * shows a callout beside it. The callout is a child of the top-level window. placeCallout
 * repositions, hides or recreates it whenever the selection, visibility, position or size of this
 * layer changes. The layer deletes the callout when it is destroyed.
 */
#include "BrivelGateway/Dashboard/ChartPointHoverLayer.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/Dashboard/HoverValueCallout.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString receivedSeries = QStringLiteral("Received");
const QString sentSeries = QStringLiteral("Sent");

} // namespace

ChartPointHoverLayer::ChartPointHoverLayer(int inset, QWidget* parent) : QWidget(parent), m_inset(inset)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
}

ChartPointHoverLayer::~ChartPointHoverLayer()
{
    // The callout's parent is the window, not this layer, so it is deleted here. The guarded
    // pointer is null if the window already deleted it, which makes this line do nothing.
    delete m_callout.data();
}

QSizeF ChartPointHoverLayer::plotSize() const
{
    // The plot is the layer less the inset on every side, never negative.
    return QSizeF(std::max(width() - 2 * m_inset, 0), std::max(height() - 2 * m_inset, 0));
}

void ChartPointHoverLayer::setInputs(const TransferSeriesWindow& series, qint64 maxValue)
{
    m_series = series;
    m_maxValue = maxValue;
    update();
}

QList<ChartPointHoverLayer::PlottedPoint> ChartPointHoverLayer::plottedPoints(const TransferSeriesWindow& series,
                                                                              qint64 maxValue, const QSizeF& plot)
{
    const double scale = static_cast<double>(std::max<qint64>(maxValue, 1));
    const qsizetype count = std::max(series.received.size(), series.sent.size());
    // The step count follows the longer series, so both series share x positions. A single bucket
    // sits at the left edge.
    const double steps = count >= 3 ? static_cast<double>(count - 1) : 1.0;
    QList<PlottedPoint> points;
    const auto add = [&](const QList<qint64>& values, const QString& idPrefix, const QString& name, const QColor& color) {
        for (qsizetype i = 0; i < values.size(); ++i) {
            const double x = static_cast<double>(i) * plot.width() / steps;
            const double y = plot.height() - static_cast<double>(values[i]) * plot.height() / scale;
            // Each dot's timestamp is its bucket's start, i bucket durations after windowStart.
            const QDateTime timestamp = series.windowStart.addMSecs(std::llround(series.bucketDuration * double(i) * 1000.0));
            // The prefixes keep ids of the two series distinct at the same bucket, so paintEvent
            // enlarges only the selected dot.
            points << PlottedPoint{idPrefix + QString::number(i), int(i), values[i], name, color, QPointF(x, y), timestamp};
        }
    };
    add(series.received, QStringLiteral("Received-"), receivedSeries, GatewayColors::blue());
    add(series.sent, QStringLiteral("sent-"), sentSeries, GatewayColors::green());
    return points;
}

std::optional<ChartHoverPoint> ChartPointHoverLayer::pointNear(const QList<PlottedPoint>& points, const QPointF& pointer)
{
    const PlottedPoint* nearest = nullptr;
    double nearestDistance = std::numeric_limits<double>::max();
    for (const PlottedPoint& point : points) {
        const double distance = std::hypot(point.location.x() - pointer.x(), point.location.y() - pointer.y());
        if (distance < nearestDistance) {
            nearest = &point;
            nearestDistance = distance;
        }
    }
    // The strict comparison keeps the first of equally near points, so where the series coincide
    // the received dot, added first, wins. An empty list, or nothing within selectionRadius, gives
    // no point.
    if (!nearest || nearestDistance > selectionRadius)
        return std::nullopt;
    return ChartHoverPoint{nearest->id, nearest->value, nearest->series, nearest->color, nearest->location,
                           nearest->timestamp};
}

QPointF ChartPointHoverLayer::calloutCenter(const QPointF& location, double plotWidth)
{
    // Keeps the callout within the plot's width by clamping its centre half a callout in from each
    // side. When the plot is narrower than a callout, the centre is pinned half a width from the
    // left.
    const double x = plotWidth < 2 * calloutHalfWidth
                         ? calloutHalfWidth
                         : std::clamp(location.x(), calloutHalfWidth, plotWidth - calloutHalfWidth);
    // Points above calloutFlipY get the callout below them; all others get it above.
    const double y = location.y() < calloutFlipY ? location.y() + calloutOffset : location.y() - calloutOffset;
    return QPointF(x, y);
}

void ChartPointHoverLayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Plotted points are in plot coordinates, so the painter is shifted by the inset.
    painter.translate(m_inset, m_inset);
    const QString selected = m_hoveredPoint ? m_hoveredPoint->id : QString();
    for (const PlottedPoint& point : plottedPoints(m_series, m_maxValue, plotSize())) {
        const bool isSelected = point.id == selected;
        const double diameter = isSelected ? 9 : 7;
        const QRectF dot(point.location.x() - diameter / 2, point.location.y() - diameter / 2, diameter, diameter);
        painter.setPen(QPen(GatewayColors::white(0.95), 1.0));
        painter.setBrush(isSelected ? point.color : GatewayColors::withOpacity(point.color, 0.92));
        painter.drawEllipse(dot);
    }
}

void ChartPointHoverLayer::mouseMoveEvent(QMouseEvent* event)
{
    // The pointer is shifted into plot coordinates before matching against the plotted points.
    select(pointNear(plottedPoints(m_series, m_maxValue, plotSize()), event->position() - QPointF(m_inset, m_inset)));
    QWidget::mouseMoveEvent(event);
}

void ChartPointHoverLayer::leaveEvent(QEvent* event)
{
    select(std::nullopt);
    QWidget::leaveEvent(event);
}

void ChartPointHoverLayer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    placeCallout();
}

void ChartPointHoverLayer::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_callout)
        m_callout->hide();
}

void ChartPointHoverLayer::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    placeCallout();
}

void ChartPointHoverLayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeCallout();
}

void ChartPointHoverLayer::select(const std::optional<ChartHoverPoint>& point)
{
    // Every mouse move arrives here, so an unchanged selection skips the repaint and the callout
    // placement.
    if (point == m_hoveredPoint)
        return;
    m_hoveredPoint = point;
    update();
    placeCallout();
}

void ChartPointHoverLayer::placeCallout()
{
    // The callout is hidden whenever nothing is selected or the layer is not visible.
    if (!m_hoveredPoint || !isVisible()) {
        if (m_callout)
            m_callout->hide();
        return;
    }
    // Parenting the callout to the top-level window lets it draw above sibling widgets and past
    // the chart's bounds.
    QWidget* host = window();
    if (m_callout && m_callout->parentWidget() != host)
        delete m_callout.data();   // the chart moved to another window
    if (!m_callout)
        m_callout = new HoverValueCallout(host);
    m_callout->setPoint(*m_hoveredPoint, m_series.timeframe);
    const QPointF center =
        mapTo(host, calloutCenter(m_hoveredPoint->location, plotSize().width()) + QPointF(m_inset, m_inset));
    // The top-left corner is the centre less half the callout's size, rounded to whole pixels.
    m_callout->move(QPoint(int(std::lround(center.x() - m_callout->width() / 2.0)),
                           int(std::lround(center.y() - m_callout->height() / 2.0))));
    // Raising keeps the callout above any widgets added to the window after it was made.
    m_callout->raise();
    m_callout->show();
}
