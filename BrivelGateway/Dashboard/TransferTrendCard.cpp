/*
 * Builds the Transfer Activity card from a TransferChart's state and feeds user actions back to
 * that chart. Inputs::of snapshots the chart's series, range label and zoom revision. The
 * constructor lays out the header, totals, line chart and legend, then connects the menu to
 * selectTimeframe, the chart's wheel to zoomTransferRange, and changed to setInputs. setInputs
 * stores each new snapshot and showInputs pushes it to every child; a changed zoom revision
 * restarts a short opacity fade on the line chart through a graphics effect.
 */
#include "BrivelGateway/Dashboard/TransferTrendCard.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/App/TransferChart.h"
#include "BrivelGateway/WindowKit/DashboardLabel.h"
#include "BrivelGateway/Dashboard/LegendItem.h"
#include "BrivelGateway/Dashboard/SummaryPill.h"
#include "BrivelGateway/Dashboard/TimeRangeMenuButton.h"
#include "BrivelGateway/Dashboard/TransferLineChart.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <numeric>

namespace {

// Sums in qint64 starting from a qint64 zero, so an empty series totals 0.
qint64 total(const QList<qint64>& counts)
{
    return std::accumulate(counts.begin(), counts.end(), qint64(0));
}

// The ease-out curve of the fade: a cubic Bézier through (0.58, 1).
QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

constexpr int trendPadding = 16;
constexpr int trendRowSpacing = 12;

QHBoxLayout* trendRow(int spacing, int sideMargin)
{
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(sideMargin, 0, sideMargin, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

TransferTrendCard::Inputs TransferTrendCard::Inputs::of(const TransferChart& chart)
{
    const TransferTimeframe timeframe = chart.transferTimeframe();
    // The bucket duration follows from the timeframe alone, as seconds per bucket.
    return Inputs{{chart.transferReceivedSeries(), chart.transferSentSeries(), timeframe, chart.transferWindowStart(),
                   static_cast<double>(timeframe.secondsPerBucket())},
                  chart.transferRangeLabel(),
                  chart.transferZoomRevision()};
}

TransferTrendCard::TransferTrendCard(TransferChart& chart, QWidget* parent)
    : RoundedCard(12, parent), m_chart(chart), m_inputs(Inputs::of(chart)), m_timeRange(new TimeRangeMenuButton(this)),
      m_receivedTotal(new SummaryPill(QStringLiteral("Received"), 0, GatewayColors::blue(), this)),
      m_sentTotal(new SummaryPill(QStringLiteral("Sent"), 0, GatewayColors::green(), this)),
      m_lineChart(new TransferLineChart(this)), m_zoomFadeEffect(new QGraphicsOpacityEffect(m_lineChart)),
      m_zoomFade(new QVariantAnimation(this))
{
    setColors(GatewayColors::white(0.04), GatewayColors::white(0.08));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    // The chart reaches its bleed beyond its place in the column; the other rows keep the padding.
    constexpr int bleed = TransferLineChart::bleed;
    auto* column = new QVBoxLayout(this);
    // Side margins are 16 - 6 = 10, so the line chart's widget reaches its bleed past the padding.
    // Every other row gets the bleed back as its own side margin, which keeps its content at 16.
    column->setContentsMargins(trendPadding - bleed, trendPadding, trendPadding - bleed, trendPadding);
    column->setSpacing(0);

    QHBoxLayout* header = trendRow(6, bleed);
    header->addWidget(dashboardLabel(QStringLiteral("Transfer Activity"), GatewayFonts::system(17, QFont::DemiBold), Qt::white,
                                     this));
    header->addStretch(1);
    header->addWidget(m_timeRange);
    column->addLayout(header);
    column->addSpacing(trendRowSpacing);

    QHBoxLayout* totals = trendRow(18, bleed);
    totals->addWidget(m_receivedTotal);
    totals->addWidget(m_sentTotal);
    totals->addStretch(1);
    column->addLayout(totals);
    // The chart's bleed already adds 6 of empty room, so 12 - 6 here keeps the visible gap at 12,
    // like the other rows.
    column->addSpacing(trendRowSpacing - bleed);

    // 200 of chart plus 6 of bleed above and 6 below gives 212.
    m_lineChart->setMinimumHeight(chartLeastHeight + 2 * bleed);
    m_lineChart->setOverlapSeparation(1);
    m_zoomFadeEffect->setOpacity(1);
    m_lineChart->setGraphicsEffect(m_zoomFadeEffect);
    column->addWidget(m_lineChart, 1);
    column->addSpacing(trendRowSpacing - bleed);

    QHBoxLayout* legend = trendRow(16, bleed);
    legend->addWidget(new LegendItem(QStringLiteral("Received"), GatewayColors::blue(), this));
    legend->addWidget(new LegendItem(QStringLiteral("Sent"), GatewayColors::green(), this));
    legend->addStretch(1);
    column->addLayout(legend);

    m_zoomFade->setObjectName(QStringLiteral("zoomFade"));
    m_zoomFade->setStartValue(zoomFadeStartOpacity);
    m_zoomFade->setEndValue(1.0);
    m_zoomFade->setDuration(zoomFadeMilliseconds);
    m_zoomFade->setEasingCurve(easeOut());
    connect(m_zoomFade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setZoomTransitionOpacity(value.toReal()); });

    connect(m_timeRange, &TimeRangeMenuButton::timeframePicked, this,
            [this](TransferTimeframe timeframe) { m_chart.selectTimeframe(timeframe); });
    m_lineChart->setOnScrollDelta([this](double delta) { m_chart.zoomTransferRange(delta); });
    connect(&m_chart, &TransferChart::changed, this, [this] { setInputs(Inputs::of(m_chart)); });
    // Fills the time range, totals and chart from the snapshot taken in the initializer; until
    // this call the pills show 0.
    showInputs();
}

void TransferTrendCard::setInputs(const Inputs& inputs)
{
    // Compared before m_inputs is replaced. Any update with an unchanged zoom revision redraws the
    // card without a fade.
    const bool zoomed = inputs.zoomRevision != m_inputs.zoomRevision;
    m_inputs = inputs;
    showInputs();
    if (zoomed) {
        m_zoomFade->stop();
        // Dims the chart at once rather than on the animation's first tick, and stopping first
        // makes a fade already running start over from 0.82.
        setZoomTransitionOpacity(zoomFadeStartOpacity);
        m_zoomFade->start();
    }
}

void TransferTrendCard::showInputs()
{
    m_timeRange->setRangeTitle(m_inputs.rangeTitle);
    m_timeRange->setTimeframe(m_inputs.series.timeframe);
    m_receivedTotal->setValue(total(m_inputs.series.received));
    m_sentTotal->setValue(total(m_inputs.series.sent));
    m_lineChart->setSeriesWindow(m_inputs.series);
}

void TransferTrendCard::setZoomTransitionOpacity(qreal opacity)
{
    // Kept alongside the effect so zoomTransitionOpacity can report it.
    m_zoomTransitionOpacity = opacity;
    m_zoomFadeEffect->setOpacity(opacity);
}
