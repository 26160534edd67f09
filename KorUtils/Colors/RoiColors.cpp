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
    if (color.spec() == QColor::ExtendedRgb)   // floats of their own, beyond 0–1
        return labelTextColor(color.redF(), color.greenF(), color.blueF());
    // QColor keeps 16-bit steps, and 0.5 is kept as the step 32768 (above the true middle): compared
    // in those steps with whole-number weights, a grey made from 0.5 is judged as exactly 0.5.
    const QRgba64 rgb = color.toRgb().rgba64();
    constexpr qint64 midGreyStep = 32768;
    const qint64 luminance = 2126 * qint64(rgb.red()) + 7152 * qint64(rgb.green()) + 722 * qint64(rgb.blue());
    return luminance > 10000 * midGreyStep ? QColor(Qt::black) : QColor(Qt::white);
}

QColor RoiColors::labelTextColor(double red, double green, double blue)
{
    const double luminance = 0.2126 * red + 0.7152 * green + 0.0722 * blue;
    return luminance > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}
