/*
 * Maps a series of counts onto the plot: values are spaced evenly from the left edge to the right,
 * and each is scaled against maxValue. The result is stroked as a polyline, solid or dashed.
 */
#include "BrivelGateway/Dashboard/ChartLine.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr double lineWidth = 2.0;

} // namespace

QList<QPointF> ChartLine::points(const QSizeF& plot) const
{
    QList<QPointF> made;
    const qsizetype count = values.size();
    if (count == 0)
        return made;
    const double width = plot.width();
    const double height = plot.height();
    // A single value still divides by one and sits at the left edge, and a maxValue of 0 or below
    // scales as 1.
    const double steps = static_cast<double>(std::max<qsizetype>(count, 2) - 1);
    const double scale = static_cast<double>(std::max<qint64>(maxValue, 1));
    for (qsizetype i = 0; i < count; ++i) {
        // Example: height 100, maxValue 5 and value 2 with no offset give y 60. Counts above
        // maxValue are held at the top by the clamp, which also keeps yOffset from pushing points
        // outside the plot.
        const double y = yOffset + height - static_cast<double>(values[i]) * height / scale;
        made << QPointF(static_cast<double>(i) * width / steps, std::clamp(y, 0.0, std::max(height, 0.0)));
    }
    return made;
}

void ChartLine::paint(QPainter& painter, const QSizeF& plot) const
{
    const QList<QPointF> at = points(plot);
    // A single point makes no segment, so nothing is drawn.
    if (at.size() < 2)
        return;
    QPainterPath path(at.first());
    for (qsizetype i = 1; i < at.size(); ++i)
        path.lineTo(at[i]);
    QPen pen(GatewayColors::withOpacity(color, 0.8), lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    if (dash) {
        QList<qreal> pattern;   // Qt measures dashes in pen widths
        // Example: 4 on and 2 off in pixels become 2 and 1 in widths of the 2-pixel pen.
        for (const double length : *dash)
            pattern << length / lineWidth;
        pen.setDashPattern(pattern);
        pen.setDashOffset(0);
    }
    painter.strokePath(path, pen);
}

bool ChartLine::seriesOverlap(const QList<qint64>& received, const QList<qint64>& sent)
{
    const qsizetype shared = std::min(received.size(), sent.size());
    for (qsizetype i = 0; i < shared; ++i) {
        if (received[i] == sent[i])
            return true;
    }
    return false;
}
