/*
 * Builds the grid as a list of lines in plot coordinates and strokes them all as one faint white
 * path.
 */
#include "BrivelGateway/Dashboard/ChartGrid.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

QList<QLineF> ChartGrid::lines(const QSizeF& plot) const
{
    QList<QLineF> made;
    const double width = plot.width();
    const double height = plot.height();
    for (int i = 0; i < horizontalLineCount; ++i) {
        // Dividing by the count minus one puts the first and last lines on the plot's edges, and a
        // single line sits at 0. Example: 6 lines on a plot 100 high sit at 0, 20, 40, 60, 80,
        // 100.
        const double y = i * height / std::max(horizontalLineCount - 1, 1);
        made << QLineF(0, y, width, y);
    }
    for (int j = 0; j < verticalLineCount; ++j) {
        const double x = j * width / std::max(verticalLineCount - 1, 1);
        made << QLineF(x, 0, x, height);
    }
    return made;
}

void ChartGrid::paint(QPainter& painter, const QSizeF& plot) const
{
    QPainterPath path;
    for (const QLineF& line : lines(plot)) {
        path.moveTo(line.p1());
        path.lineTo(line.p2());
    }
    painter.strokePath(path, QPen(GatewayColors::white(0.10), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
}
