#pragma once

#include "BrivelGateway/Dashboard/ChartHoverPoint.h"
#include "BrivelGateway/Dashboard/TransferSeriesWindow.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class HoverValueCallout;

// Over the chart's plot: a dot on every data point of both series, and while the pointer is over
// the plot the point nearest to it (within 12 pixels) enlarged, with a callout of its count and time.
class ChartPointHoverLayer : public QWidget {
    Q_OBJECT
public:
    // A data point where the layer draws it; received points come first, then sent ones, each
    // series oldest bucket first.
    struct PlottedPoint {
        QString id;
        int index = 0;
        qint64 value = 0;
        QString series;
        QColor color;
        QPointF location;
        QDateTime timestamp;
        bool operator==(const PlottedPoint&) const = default;
    };

    static constexpr double selectionRadius = 12;
    static constexpr double calloutHalfWidth = 86;   // how close the callout's centre comes to a side
    static constexpr double calloutOffset = 34;      // from the point to the callout's centre
    static constexpr double calloutFlipY = 44;       // points nearer the top get the callout below

    // The plot lies inset pixels inside the layer on every side; dots on its edges are drawn in
    // that margin, and all positions below are the plot's.
    explicit ChartPointHoverLayer(int inset = 0, QWidget* parent = nullptr);
    ~ChartPointHoverLayer() override;

    // New data leave the selection as it was until the pointer moves again.
    void setInputs(const TransferSeriesWindow& series, qint64 maxValue);
    const std::optional<ChartHoverPoint>& hoveredPoint() const { return m_hoveredPoint; }

    static QList<PlottedPoint> plottedPoints(const TransferSeriesWindow& series, qint64 maxValue, const QSizeF& plot);
    // The point nearest to the pointer when it is within the selection radius; on a tie the earlier.
    static std::optional<ChartHoverPoint> pointNear(const QList<PlottedPoint>& points, const QPointF& pointer);
    static QPointF calloutCenter(const QPointF& location, double plotWidth);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QSizeF plotSize() const;
    void select(const std::optional<ChartHoverPoint>& point);
    void placeCallout();

    int m_inset;
    TransferSeriesWindow m_series;
    qint64 m_maxValue = 5;
    std::optional<ChartHoverPoint> m_hoveredPoint;
    // On the window, so that a callout near the plot's top edge is not cut off there.
    QPointer<HoverValueCallout> m_callout;
};
