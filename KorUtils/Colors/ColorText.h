#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <optional>

// Colours to and from the texts #RRGGBB and #RRGGBBAA and small float vectors.
namespace ColorText {

// An invalid colour when a lane is not a number.
QColor fromFloat4(const std::array<float, 4>& rgba);
// "#" and six characters read as one hexadecimal number (leading blanks and "0x" allowed, the number
// ending at the first character that is not a digit); alpha 1. None without "#", with another
// length or without a digit.
std::optional<QColor> fromHexRgb(const QString& text);
// The same with eight characters, the last two being alpha. fromHex() is the same reader.
std::optional<QColor> fromHexRgba(const QString& text);
inline std::optional<QColor> fromHex(const QString& text) { return fromHexRgba(text); }

// "#RRGGBBAA" in upper case; each component is rounded (halves away from zero) and clamped to 0–255;
// a component that is not a number is written 00.
QString toHexRgbaString(const QColor& color);

std::array<float, 3> toSimd3(const QColor& color);
std::array<float, 4> toSimd4(const QColor& color);

} // namespace ColorText
