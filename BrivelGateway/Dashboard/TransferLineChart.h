#pragma once

#include "BrivelGateway/Dashboard/ChartLine.h"
#include "BrivelGateway/Dashboard/TransferSeriesWindow.h"

#include <QRectF>
#include <QWidget>

#include <functional>

class ChartPointHoverLayer;
class ChartScrollWheelCaptureArea;

// Items received and sent per bucket as two lines over a grid, with the count axis on the left and
// the bucket times below. Hovering the plot reads out a point; the wheel over it reports its
// vertical movement to onScrollDelta. It keeps nothing but its inputs: all is drawn from them.
class TransferLineChart : public QWidget {
    Q_OBJECT
public:
    static constexpr double countAxisWidth = 44;
    static constexpr double columnSpacing = 10;   // between the count axis and the plot
    static constexpr double timeAxisHeight = 18;
    static constexpr double rowSpacing = 8;       // between the plot and the time axis
    // Room around the chart's own area, inside the widget, so that dots on the plot's edges are
    // drawn whole; a layout places the widget that much beyond the chart's place on every side.
    static constexpr int bleed = 6;

    struct Layout {
        QRectF countAxis;
        QRectF plot;
        QRectF timeAxis;
        bool operator==(const Layout&) const = default;
    };

    explicit TransferLineChart(QWidget* parent = nullptr);

    void setSeriesWindow(const TransferSeriesWindow& series);
    const TransferSeriesWindow& seriesWindow() const { return m_series; }
    void setOnScrollDelta(std::function<void(double)> onScrollDelta);
    // How far each line moves away from the other where the series hold equal counts.
    void setOverlapSeparation(double separation);

    // Within the chart's own area (the widget less its bleed).
    static Layout layoutFor(const QSizeF& size);
    // The received line, then the sent line: where they coincide the received one moves up and the
    // sent one down and dashed, so both stay visible.
    static QList<ChartLine> seriesLines(const TransferSeriesWindow& series, qint64 maxValue, double overlapSeparation);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QSizeF ownSize() const;
    void updateLayers();

    TransferSeriesWindow m_series;
    double m_overlapSeparation = 1;
    ChartPointHoverLayer* m_hoverLayer;
    ChartScrollWheelCaptureArea* m_wheelCapture;
};
