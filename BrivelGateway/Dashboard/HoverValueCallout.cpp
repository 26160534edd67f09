/*
 * Draws a dark, translucent rounded box that reads out one hovered chart point in three rows: a
 * dot in the series colour beside the series name, the count, and the point's time as text for the
 * timeframe. setPoint stores the point, rebuilds the three strings through lines, and resizes the
 * widget to sizeHint. sizeHint measures those strings in the same three fonts that paintEvent
 * draws them in, and with the same padding and spacing, so a change to one layout has to be
 * matched in the other.
 */
#include "BrivelGateway/Dashboard/HoverValueCallout.h"

#include "BrivelGateway/App/FormattedCount.h"
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/Dashboard/ChartTimeLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Pixel sizes shared by sizeHint and paintEvent: the padding on each side, the gap between rows,
// and the dot's diameter and its gap to the series name.
constexpr double paddingX = 9;
constexpr double paddingY = 6;
constexpr double lineSpacing = 2;
constexpr double dotSize = 7;
constexpr double dotSpacing = 6;

QFont seriesFont()
{
    return GatewayFonts::system(10, QFont::DemiBold);
}

QFont countFont()
{
    return GatewayFonts::system(12, QFont::Bold);
}

QFont timeFont()
{
    return GatewayFonts::system(10, QFont::Medium);
}

} // namespace

HoverValueCallout::HoverValueCallout(QWidget* parent) : QWidget(parent)
{
    // Pointer events pass to whatever lies beneath, so the callout never takes the hover away from
    // the chart it covers.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Leaves the corners outside the rounded rectangle see-through.
    setAttribute(Qt::WA_TranslucentBackground);
}

void HoverValueCallout::setPoint(const ChartHoverPoint& point, TransferTimeframe timeframe)
{
    m_point = point;
    // sizeHint reads m_lines, so the lines have to be rebuilt before the resize.
    m_lines = lines(point, timeframe);
    resize(sizeHint());
    update();
}

QStringList HoverValueCallout::lines(const ChartHoverPoint& point, TransferTimeframe timeframe, const QLocale& locale)
{
    return {point.series, formattedCount(point.value, locale) + QStringLiteral(" items"),
            chartTimeText(point.timestamp, timeframe, locale)};
}

QSize HoverValueCallout::sizeHint() const
{
    const QFontMetricsF series(seriesFont());
    const QFontMetricsF count(countFont());
    const QFontMetricsF time(timeFont());
    // The box is as wide as its widest row; a row missing from m_lines measures as an empty
    // string. For example, a series row of 7 + 6 + 40 = 53, a count row of 60 and a time row of 45
    // give 60.
    const double width = std::max({dotSize + dotSpacing + series.horizontalAdvance(m_lines.value(0)),
                                   count.horizontalAdvance(m_lines.value(1)), time.horizontalAdvance(m_lines.value(2))});
    // The first row is as tall as the taller of the dot and the series text, and the three rows
    // have two gaps between them.
    const double height = std::max(dotSize, series.height()) + count.height() + time.height() + 2 * lineSpacing;
    // Rounding up keeps the last pixel of text inside the widget: a width of 60 gives ceil(60 +
    // 18) = 78.
    return QSize(int(std::ceil(width + 2 * paddingX)), int(std::ceil(height + 2 * paddingY)));
}

void HoverValueCallout::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset keeps the one-pixel border inside the widget's edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    painter.fillPath(shape, QColor::fromRgbF(0, 0, 0, 0.82f));
    painter.strokePath(shape, QPen(GatewayColors::white(0.16), 1.0));

    const QFontMetricsF series(seriesFont());
    const QFontMetricsF count(countFont());
    const QFontMetricsF time(timeFont());
    const double left = paddingX;
    double top = paddingY;
    const double firstRow = std::max(dotSize, series.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_point.color);
    // The dot is centred vertically in the first row, so a row 14 high puts it (14 − 7) / 2 = 3.5
    // below the top.
    painter.drawEllipse(QRectF(left, top + (firstRow - dotSize) / 2, dotSize, dotSize));
    painter.setFont(seriesFont());
    painter.setPen(GatewayColors::white(0.82));
    painter.drawText(QRectF(left + dotSize + dotSpacing, top, width(), firstRow), Qt::AlignLeft | Qt::AlignVCenter,
                     m_lines.value(0));
    // Each row advances by the same heights that sizeHint added up.
    top += firstRow + lineSpacing;
    painter.setFont(countFont());
    painter.setPen(Qt::white);
    painter.drawText(QRectF(left, top, width(), count.height()), Qt::AlignLeft | Qt::AlignVCenter, m_lines.value(1));
    top += count.height() + lineSpacing;
    painter.setFont(timeFont());
    painter.setPen(GatewayColors::white(0.65));
    painter.drawText(QRectF(left, top, width(), time.height()), Qt::AlignLeft | Qt::AlignVCenter, m_lines.value(2));
}
