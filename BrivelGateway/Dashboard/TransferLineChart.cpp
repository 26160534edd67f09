/*
 * Lays out and paints the transfer chart from its stored series window alone, and keeps two child
 * layers over the plot: a hover layer reaching bleed past the plot on every side, and a
 * wheel-capture area exactly on the plot and stacked above it. layoutFor splits the widget less
 * its bleed into count axis, plot and time axis, and paintEvent paints the axis labels, grid and
 * both lines from that split. setSeriesWindow and resizeEvent re-place the layers and hand the
 * hover layer the same series and scale maximum the painting uses.
 */
#include "BrivelGateway/Dashboard/TransferLineChart.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/Dashboard/ChartAxisLabels.h"
#include "BrivelGateway/Dashboard/ChartGrid.h"
#include "BrivelGateway/Dashboard/ChartPointHoverLayer.h"
#include "BrivelGateway/Dashboard/ChartScale.h"
#include "BrivelGateway/Dashboard/ChartScrollWheelCaptureArea.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr int tickCount = 6;
constexpr int timeLabelCount = 5;

} // namespace

TransferLineChart::TransferLineChart(QWidget* parent)
    : QWidget(parent), m_hoverLayer(new ChartPointHoverLayer(bleed, this)), m_wheelCapture(new ChartScrollWheelCaptureArea(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    updateLayers();
}

void TransferLineChart::setSeriesWindow(const TransferSeriesWindow& series)
{
    m_series = series;
    updateLayers();
    update();
}

void TransferLineChart::setOnScrollDelta(std::function<void(double)> onScrollDelta)
{
    m_wheelCapture->setOnScroll(std::move(onScrollDelta));
}

void TransferLineChart::setOverlapSeparation(double separation)
{
    m_overlapSeparation = separation;
    update();
}

QSizeF TransferLineChart::ownSize() const
{
    return QSizeF(std::max(width() - 2 * bleed, 0), std::max(height() - 2 * bleed, 0));
}

TransferLineChart::Layout TransferLineChart::layoutFor(const QSizeF& size)
{
    // For a 400 by 250 own area: plot height 250 - 18 - 8 = 224, plot left 44 + 10 = 54, plot
    // width 346, time axis from y 232. Sizes smaller than the axes clamp the plot to zero.
    const double plotHeight = std::max(size.height() - timeAxisHeight - rowSpacing, 0.0);
    const double plotLeft = countAxisWidth + columnSpacing;
    const double plotWidth = std::max(size.width() - plotLeft, 0.0);
    return Layout{QRectF(0, 0, countAxisWidth, plotHeight), QRectF(plotLeft, 0, plotWidth, plotHeight),
                  QRectF(plotLeft, plotHeight + rowSpacing, plotWidth, timeAxisHeight)};
}

QList<ChartLine> TransferLineChart::seriesLines(const TransferSeriesWindow& series, qint64 maxValue,
                                                double overlapSeparation)
{
    ChartLine received{series.received, maxValue, GatewayColors::blue(), std::nullopt, 0};
    ChartLine sent{series.sent, maxValue, GatewayColors::green(), std::nullopt, 0};
    if (ChartLine::seriesOverlap(series.received, series.sent)) {
        received.yOffset = -overlapSeparation;
        sent.yOffset = overlapSeparation;
        sent.dash = QList<double>{6, 4};
    }
    return {received, sent};
}

QSize TransferLineChart::minimumSizeHint() const
{
    // Covers at least the axes, their gaps and one plot pixel, plus bleed on both sides: 44 + 10 +
    // 1 + 12 = 67 wide and 18 + 8 + 12 = 38 high.
    return QSize(int(countAxisWidth + columnSpacing) + 1 + 2 * bleed, int(timeAxisHeight + rowSpacing) + 2 * bleed);
}

void TransferLineChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(bleed, bleed);
    const Layout layout = layoutFor(ownSize());
    const qint64 maxValue = chartScaleMaximum(m_series.received, m_series.sent);

    ChartYAxisLabels{maxValue, tickCount}.paint(painter, layout.countAxis);
    // The time labels span the longer of the two series, in case their lengths differ.
    const int valuesCount = int(std::max(m_series.received.size(), m_series.sent.size()));
    ChartXAxisLabels{valuesCount, timeLabelCount, m_series.timeframe, m_series.windowStart, m_series.bucketDuration}
        .paint(painter, layout.timeAxis);

    // Grid and lines paint in plot-local coordinates, on top of the bleed shift made above.
    painter.translate(layout.plot.topLeft());
    ChartGrid{}.paint(painter, layout.plot.size());
    for (const ChartLine& line : seriesLines(m_series, maxValue, m_overlapSeparation))
        line.paint(painter, layout.plot.size());
}

void TransferLineChart::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateLayers();
}

void TransferLineChart::updateLayers()
{
    const QRect plot = layoutFor(ownSize()).plot.toAlignedRect().translated(bleed, bleed);
    m_hoverLayer->setGeometry(plot.adjusted(-bleed, -bleed, bleed, bleed));
    m_wheelCapture->setGeometry(plot);
    // Raised above the hover layer, which overlaps it, so the capture area is the topmost sibling
    // over the plot.
    m_wheelCapture->raise();
    m_hoverLayer->setInputs(m_series, chartScaleMaximum(m_series.received, m_series.sent));
}
