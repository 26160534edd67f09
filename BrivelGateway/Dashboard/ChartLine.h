#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSizeF>

#include <optional>

class QPainter;

// One series of the transfer chart as straight segments across the plot, the first value at the
// left edge and the last at the right, maxValue at the top.
struct ChartLine {
    QList<qint64> values;
    qint64 maxValue = 0;
    QColor color;
    std::optional<QList<double>> dash;   // on, off, ... in pixels; none draws solid
    double yOffset = 0;                  // added to every y before it is kept inside the plot

    QList<QPointF> points(const QSizeF& plot) const;
    void paint(QPainter& painter, const QSizeF& plot) const;

    // Whether some bucket that both series have holds the same count in each (zeros too): their
    // lines would lie on top of each other there.
    static bool seriesOverlap(const QList<qint64>& received, const QList<qint64>& sent);
};
