#include "DicomModel/SystemGrays.h"

namespace SystemGrays {

namespace {

QColor grey(double white)
{
    return QColor::fromRgbF(white, white, white, 1.0);
}

} // namespace

// Function-local statics: made once, under the compiler's guard against concurrent first readers.
const QColor& systemGray2()
{
    static const QColor color = grey(0.2);
    return color;
}

const QColor& systemGray3()
{
    static const QColor color = grey(0.3);
    return color;
}

const QColor& systemGray4()
{
    static const QColor color = grey(0.4);
    return color;
}

const QColor& systemGray5()
{
    static const QColor color = grey(0.5);
    return color;
}

const QColor& systemGray6()
{
    static const QColor color = grey(0.6);
    return color;
}

} // namespace SystemGrays
