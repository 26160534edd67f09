#pragma once

#include "BrivelGateway/App/TransferTimeframe.h"
#include "BrivelGateway/Dashboard/ChartHoverPoint.h"

#include <QLocale>
#include <QWidget>

// The dark read-out of the hovered data point: the series with its colour, the count in items and
// the bucket's time. It never takes the pointer.
class HoverValueCallout : public QWidget {
    Q_OBJECT
public:
    explicit HoverValueCallout(QWidget* parent = nullptr);

    void setPoint(const ChartHoverPoint& point, TransferTimeframe timeframe);

    // Its three lines: the series, the count ("1 items" too) and the time.
    static QStringList lines(const ChartHoverPoint& point, TransferTimeframe timeframe, const QLocale& locale = QLocale());

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ChartHoverPoint m_point;
    QStringList m_lines;
};
