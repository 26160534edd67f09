#pragma once

#include <QFont>

// The system font at a size in points (one point is one pixel here) and a weight, as every painted
// view of the gateway sets its text.
namespace GatewayFonts {

QFont system(int pointSize, QFont::Weight weight = QFont::Normal);

} // namespace GatewayFonts
