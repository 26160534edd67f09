#pragma once

#include <QLineF>
#include <QList>
#include <QSizeF>

class QPainter;

// The light grid behind the chart's lines: evenly spaced horizontal and vertical lines, the outer
// ones on the edges of the plot.
struct ChartGrid {
    int horizontalLineCount = 6;
    int verticalLineCount = 5;

    QList<QLineF> lines(const QSizeF& plot) const;
    void paint(QPainter& painter, const QSizeF& plot) const;
};
