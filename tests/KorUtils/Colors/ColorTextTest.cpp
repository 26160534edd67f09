/*
 * Tests reading hex colour text into QColor and writing a colour back as "#RRGGBBAA". It also
 * covers clamping of out-of-range and non-finite float components, and conversion to and from
 * float arrays.
 */
#include "KorUtils/Colors/ColorText.h"

#include <gtest/gtest.h>

#include <limits>

TEST(ColorTextTest, HexTextsAreReadAsTheScannerReadsThem)
{
    // A leading '#' and six characters are required. The expected results treat those characters
    // as one hex number that stops at the first non-hex character and accepts a 0x prefix:
    // "#12345G" reads 0x12345, giving 01 23 45, and "#0x1234" reads 0x1234, giving 00 12 34. With
    // no digit at all, "#GGGGGG" gives nothing.
    const struct { const char* text; std::optional<QColor> rgb; } rgbCases[] = {
        {"#FF8000", QColor(255, 128, 0, 255)},
        {"#ff8000", QColor(255, 128, 0, 255)},
        {"FF8000", std::nullopt},
        {"#FF800", std::nullopt},
        {"#12345G", QColor(0x01, 0x23, 0x45, 255)},   // the number ends at G
        {"#GGGGGG", std::nullopt},
        {"#0x1234", QColor(0x00, 0x12, 0x34, 255)},
    };
    for (const auto& c : rgbCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ColorText::fromHexRgb(QString::fromLatin1(c.text)), c.rgb);
    }
    // Eight digits are read with alpha last, so 80 gives alpha 128.
    EXPECT_EQ(ColorText::fromHex(QStringLiteral("#FF000080")), QColor(255, 0, 0, 128));
    EXPECT_EQ(ColorText::fromHexRgba(QStringLiteral("#FF000080")), QColor(255, 0, 0, 128));
    // The RGBA reader rejects six digits instead of assuming full alpha.
    EXPECT_EQ(ColorText::fromHexRgba(QStringLiteral("#FF0000")), std::nullopt);
}

TEST(ColorTextTest, ColoursRoundTripThroughTheirTextAndComponentsAreClamped)
{
    for (const char* text : {"#FF0000FF", "#00000000", "#12AB34CD", "#808080FF"}) {
        SCOPED_TRACE(text);
        const std::optional<QColor> color = ColorText::fromHexRgba(QString::fromLatin1(text));
        ASSERT_TRUE(color.has_value());
        EXPECT_EQ(ColorText::toHexRgbaString(*color), QString::fromLatin1(text));
    }
    // 0.5 × 255 = 127.5 rounds up to 128, written 80.
    EXPECT_EQ(ColorText::toHexRgbaString(QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1)), QStringLiteral("#808080FF"));
    // 1.2 clamps to FF and -0.5 clamps to 00. 0.25 × 255 = 63.75 rounds to 64, written 40.
    EXPECT_EQ(ColorText::toHexRgbaString(ColorText::fromFloat4({1.2f, -0.5f, 0.25f, 1})), QStringLiteral("#FF0040FF"));
    // An invalid QColor is written as all zeros.
    EXPECT_EQ(ColorText::toHexRgbaString(QColor()), QStringLiteral("#00000000"));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // NaN in a colour or alpha component makes the colour invalid. Infinities instead clamp to FF
    // and 00, as below.
    EXPECT_FALSE(ColorText::fromFloat4({nan, 0, 0, 1}).isValid());
    EXPECT_FALSE(ColorText::fromFloat4({0, 0, 0, nan}).isValid());
    EXPECT_EQ(ColorText::toHexRgbaString(ColorText::fromFloat4({infinity, -infinity, 0, 1})), QStringLiteral("#FF0000FF"));
    EXPECT_EQ(ColorText::toHexRgbaString(QColor::fromRgbF(2, nan, 0, 1)), QStringLiteral("#FF0000FF"));
    const std::array<float, 4> rgba{0.25f, 0.5f, 0.75f, 1};
    const std::array<float, 4> back = ColorText::toSimd4(ColorText::fromFloat4(rgba));
    const std::array<float, 3> back3 = ColorText::toSimd3(ColorText::fromFloat4(rgba));
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(back[i], rgba[i], 1.0 / 65535);   // QColor keeps 16 bits per component
        if (i < 3) {
            // The three-component array must equal the first three of the four exactly.
            EXPECT_EQ(back3[i], back[i]);
        }
    }
}
