#pragma once

#include "BrivelGateway/WindowKit/RoundedCard.h"
#include "BrivelGateway/Dashboard/TransferSeriesWindow.h"

class QGraphicsOpacityEffect;
class QVariantAnimation;
class SummaryPill;
class TimeRangeMenuButton;
class TransferChart;
class TransferLineChart;

// The dashboard's "Transfer Activity" card: the totals of the visible buckets, the chart of items
// received and sent, and a legend. Its menu picks the timeframe and the wheel over the chart zooms;
// both go to the transfer chart's state, whose new buckets come back through changed(). The chart
// fades in briefly on every zoom step.
class TransferTrendCard : public RoundedCard {
    Q_OBJECT
public:
    static constexpr qreal zoomFadeStartOpacity = 0.82;
    static constexpr int zoomFadeMilliseconds = 160;
    // The chart takes the height the other rows of the window leave, 300 or more at the window's default
    // size; when a card above grows (a long cloud failure), the chart gives up room, down to this.
    static constexpr int chartLeastHeight = 200;

    // What the card shows of the transfer chart's state.
    struct Inputs {
        TransferSeriesWindow series;
        QString rangeTitle;
        int zoomRevision = 0;
        static Inputs of(const TransferChart& chart);
        bool operator==(const Inputs&) const = default;
    };

    explicit TransferTrendCard(TransferChart& chart, QWidget* parent = nullptr);

    // Shows new inputs; a new zoom revision fades the chart in from zoomFadeStartOpacity.
    void setInputs(const Inputs& inputs);
    const Inputs& inputs() const { return m_inputs; }
    qreal zoomTransitionOpacity() const { return m_zoomTransitionOpacity; }

private:
    void showInputs();
    void setZoomTransitionOpacity(qreal opacity);

    TransferChart& m_chart;
    Inputs m_inputs;
    TimeRangeMenuButton* m_timeRange;
    SummaryPill* m_receivedTotal;
    SummaryPill* m_sentTotal;
    TransferLineChart* m_lineChart;
    QGraphicsOpacityEffect* m_zoomFadeEffect;
    QVariantAnimation* m_zoomFade;   // a child named "zoomFade"
    qreal m_zoomTransitionOpacity = 1;
};
