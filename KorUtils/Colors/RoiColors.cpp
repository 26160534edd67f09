#include "KorUtils/Colors/RoiColors.h"

const QList<QColor>& RoiColors::colors()
{
    // The system colours of the palette, in their light appearance.
    static const QList<QColor> palette{
        QColor(52, 199, 89),    // green
        QColor(255, 59, 48),    // red
        QColor(175, 82, 222),   // purple
        QColor(0, 122, 255),    // blue
        QColor(255, 149, 0),    // orange
        QColor(48, 176, 199),   // teal
        QColor(88, 86, 214),    // indigo
        QColor(255, 45, 85),    // pink
    };
    return palette;
}

QColor RoiColors::color(qint64 index)
{
    const qint64 count = colors().size();
    return colors().at(((index % count) + count) % count);
}

QColor RoiColors::labelTextColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return labelTextColor(rgb.redF(), rgb.greenF(), rgb.blueF());
}

QColor RoiColors::labelTextColor(double red, double green, double blue)
{
    const double luminance = 0.2126 * red + 0.7152 * green + 0.0722 * blue;
    return luminance > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}
