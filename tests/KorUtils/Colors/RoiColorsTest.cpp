/*
 * Tests the eight-colour palette used for regions, and the choice of black or white label text by
 * the colour's brightness.
 */
#include "KorUtils/Colors/RoiColors.h"

#include <gtest/gtest.h>

TEST(RoiColorsTest, ThePaletteRepeatsEveryEightRegions)
{
    ASSERT_EQ(RoiColors::colors().size(), 8);
    // Indices wrap modulo eight in both directions: 8 gives entry 0, 9 gives entry 1, and -1 gives
    // the last entry, 7.
    EXPECT_EQ(RoiColors::color(8), RoiColors::colors()[0]);
    EXPECT_EQ(RoiColors::color(9), RoiColors::colors()[1]);
    EXPECT_EQ(RoiColors::color(-1), RoiColors::colors()[7]);
    EXPECT_GT(RoiColors::colors()[0].greenF(), RoiColors::colors()[0].redF());   // green first
    EXPECT_GT(RoiColors::colors()[1].redF(), RoiColors::colors()[1].greenF());   // then red
}

TEST(RoiColorsTest, LabelTextIsBlackOnlyOnBrightColours)
{
    // Black is chosen only when the brightness is strictly above one half. Exact mid-grey gives
    // white, while raising blue to 0.5001 tips it to black. 8-bit 128 is 128/255 ≈ 0.502, and 127
    // is ≈ 0.498. An invalid colour gives white, and components above 1 still give black.
    const struct { const char* name; QColor color; QColor text; } cases[] = {
        {"white", QColor::fromRgbF(1, 1, 1), Qt::black},
        {"blue", QColor::fromRgbF(0, 0, 1), Qt::white},
        {"dark grey", QColor::fromRgbF(0.45, 0.45, 0.45), Qt::white},
        {"green", QColor::fromRgbF(0, 1, 0), Qt::black},
        {"mid-grey, the test being strict", QColor::fromRgbF(0.5, 0.5, 0.5), Qt::white},
        {"just above mid-grey", QColor::fromRgbF(0.5, 0.5, 0.5001), Qt::black},
        {"8-bit 128 is above the middle", QColor(128, 128, 128), Qt::black},
        {"8-bit 127 is below it", QColor(127, 127, 127), Qt::white},
        {"mid-grey given as hue, saturation and value", QColor::fromHsvF(0, 0, 0.5), Qt::white},
        {"no colour", QColor(), Qt::white},
        {"beyond white", QColor::fromRgbF(1.5, 1.5, 1.5), Qt::black},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RoiColors::labelTextColor(c.color), c.text);
    }
    // The three-float overload keeps the same strict threshold.
    EXPECT_EQ(RoiColors::labelTextColor(0.5, 0.5, 0.5), QColor(Qt::white));   // the test is strict
    EXPECT_EQ(RoiColors::labelTextColor(0.5, 0.5, 0.5001), QColor(Qt::black));
}
