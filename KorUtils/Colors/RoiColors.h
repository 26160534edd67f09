#pragma once

#include <QColor>
#include <QList>

// The colours regions of interest are drawn with: a palette of eight that repeats, and the text
// colour (black or white) that reads on each.
class RoiColors {
public:
    RoiColors() = delete;

    // green, red, purple, blue, orange, teal, indigo, pink
    static const QList<QColor>& colors();
    // colors()[index mod 8]; a negative index counts from the end of the palette.
    static QColor color(qint64 index);
    // Black when 0.2126·r + 0.7152·g + 0.0722·b > 0.5, else white (so mid-grey is white). QColor keeps
    // 16 bits per component: there 0.5 is the step it is kept as, so QColor::fromRgbF(0.5, 0.5, 0.5)
    // is white as well.
    static QColor labelTextColor(const QColor& color);
    static QColor labelTextColor(double red, double green, double blue);
};
