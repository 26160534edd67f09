/*
 * Builds a default font whose size is set in pixels, taking the point size as pixels.
 */
#include "BrivelGateway/WindowKit/GatewayFonts.h"

namespace GatewayFonts {

QFont system(int pointSize, QFont::Weight weight)
{
    QFont made;
    made.setPixelSize(pointSize);
    made.setWeight(weight);
    return made;
}

} // namespace GatewayFonts
