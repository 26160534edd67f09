/*
 * Converts colours between QColor, float lanes and the texts "#RRGGBB" and "#RRGGBBAA". Parsing
 * checks the "#" and the exact character count, then reads the digits with a hex scanner that
 * stops at the first non-digit. Writing rounds each float channel to 0 to 255.
 */
#include "KorUtils/Colors/ColorText.h"

#include <algorithm>
#include <cmath>

namespace {

// The scanner's reading of an unsigned hexadecimal number; none when no digit is read.
std::optional<quint64> scanHex(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    // A 0x prefix is skipped, so "#0x1234" passes the six-character check and reads 0x1234: red
    // 0x00, green 0x12, blue 0x34.
    if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X'))
        i += 2;
    quint64 value = 0;
    bool anyDigit = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int digit = 0;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            break;
        value = value * 16 + static_cast<quint64>(digit);
        anyDigit = true;
    }
    if (!anyDigit)
        return std::nullopt;
    return value;
}

std::optional<quint32> hexBody(const QString& text, qsizetype length)
{
    if (!text.startsWith(QLatin1Char('#')) || text.size() - 1 != length)
        return std::nullopt;
    // Digits read before the first non-digit are kept: "#12zz56" reads 0x12, which gives red 0,
    // green 0 and blue 0x12.
    const std::optional<quint64> value = scanHex(QStringView(text).mid(1));
    if (!value)
        return std::nullopt;
    return static_cast<quint32>(*value & 0xFFFFFFFFu);
}

int component(float value)
{
    if (std::isnan(value))
        return 0;   // a colour of Qt's extended form may hold one
    // For example, 0.5 gives round(127.5) = 128; values outside 0 to 1, which extended colours may
    // hold, are clamped to 0 or 255.
    return static_cast<int>(std::clamp(std::round(static_cast<double>(value) * 255.0), 0.0, 255.0));
}

} // namespace

namespace ColorText {

QColor fromFloat4(const std::array<float, 4>& rgba)
{
    // Qt would round a lane that is not a number into a 16-bit step, which no integer is.
    if (std::any_of(rgba.begin(), rgba.end(), [](float lane) { return std::isnan(lane); }))
        return {};
    return QColor::fromRgbF(rgba[0], rgba[1], rgba[2], rgba[3]);
}

std::optional<QColor> fromHexRgb(const QString& text)
{
    const std::optional<quint32> v = hexBody(text, 6);
    if (!v)
        return std::nullopt;
    return QColor::fromRgb(int((*v >> 16) & 0xFF), int((*v >> 8) & 0xFF), int(*v & 0xFF), 255);
}

std::optional<QColor> fromHexRgba(const QString& text)
{
    const std::optional<quint32> v = hexBody(text, 8);
    if (!v)
        return std::nullopt;
    // The top byte is red: "#11223344" gives red 0x11, green 0x22, blue 0x33 and alpha 0x44.
    return QColor::fromRgb(int(*v >> 24), int((*v >> 16) & 0xFF), int((*v >> 8) & 0xFF), int(*v & 0xFF));
}

QString toHexRgbaString(const QColor& color)
{
    // An invalid colour is written as fully transparent black.
    if (!color.isValid())
        return QStringLiteral("#00000000");
    const QColor rgb = color.toRgb();
    return QString::asprintf("#%02X%02X%02X%02X", component(rgb.redF()), component(rgb.greenF()),
                             component(rgb.blueF()), component(rgb.alphaF()));
}

std::array<float, 3> toSimd3(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return {rgb.redF(), rgb.greenF(), rgb.blueF()};
}

std::array<float, 4> toSimd4(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

} // namespace ColorText
