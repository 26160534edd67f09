/*
 * Tests the dashboard card widgets through static helpers and small live instances: the storage
 * ring's percent text and sweep, the geometry, speed and opacity of the down-arrow flow, the
 * fitting label's rule of shrinking before eliding, locale grouping in a metric row, and the
 * tooltip's size. The static helpers take plain numbers, so each expected value can be traced by
 * hand. The widget tests build an instance, set its state, and read back what it reports or
 * renders.
 */
#include "BrivelGateway/Dashboard/CardMetricRow.h"
#include "BrivelGateway/Dashboard/DownArrowFlowOverlay.h"
#include "BrivelGateway/WindowKit/FittingLabel.h"
#include "BrivelGateway/Dashboard/StorageHoverTooltip.h"
#include "BrivelGateway/Dashboard/StorageUsageRing.h"
#include "BrivelGateway/Dashboard/UnifiedCardHeader.h"

#include <QFontMetrics>
#include <QImage>
#include <QLocale>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(CardKitTest, RingPercentTextClampsRoundsHalvesAwayFromZeroAndNeverDeniesSomeUse)
{
    // Values above 1 clamp to 100% and values below 0 or NaN give 0%. A positive share under half
    // a percent reads "<1%" instead of "0%": 0.0049 gives "<1%" and 0.005 gives "1%". Halves round
    // away from zero, so 0.125 gives 13% and 0.995 gives 100%.
    const struct {
        double fraction;
        const char* text;
    } cases[] = {
        {0, "0%"},          {0.25, "25%"},     {0.125, "13%"},     {0.004, "<1%"},
        {0.005, "1%"},      {0.0049, "<1%"},   {0.995, "100%"},    {1, "100%"},
        {1.7, "100%"},      {2, "100%"},       {-0.3, "0%"},
        {std::numeric_limits<double>::quiet_NaN(), "0%"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.fraction);
        EXPECT_EQ(StorageUsageRing::ringPercentText(item.fraction), QString::fromLatin1(item.text));
    }
}

TEST(CardKitTest, RingSweepsToTheNewShareWhileItsTextChangesAtOnce)
{
    StorageUsageRing ring;
    ring.resize(80, 80);
    ring.setUsedFraction(0.2);
    // The second call sweeps the arc from 0.2 toward 0.6. No event loop runs before the checks, so
    // the text already reads 60% while drawnFraction is still below 0.6.
    ring.setUsedFraction(0.6);
    EXPECT_EQ(ring.percentText(), QStringLiteral("60%"));
    EXPECT_LT(ring.drawnFraction(), 0.6);   // the arc has only begun its sweep
    // A NaN after a valid share resets the text to 0%, as the static helper does.
    ring.setUsedFraction(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(ring.percentText(), QStringLiteral("0%"));
}

TEST(CardKitTest, DownArrowsOnAThreeHundredByTwoHundredArea)
{
    // At time 0 on 300 by 200, the columns stand at x 60, 120, 180 and 240, which are fifths of
    // the width. Each column has rows 44 apart, from -88 to 176, which makes seven arrows.
    const QList<ArrowFlowOverlay::Arrow> arrows = DownArrowFlowOverlay::downArrows(300, 200, 0);
    ASSERT_EQ(arrows.size(), 4 * 7);   // four columns of r + 3 = 7 arrows
    QSet<qreal> columns;
    for (const ArrowFlowOverlay::Arrow& arrow : arrows)
        columns.insert(arrow.centre.x());
    // Arrows are listed column by column, so index 6 is the last arrow of column 0 and index 7 is
    // the first arrow of column 1.
    EXPECT_EQ(columns, (QSet<qreal>{60, 120, 180, 240}));
    // At time 0 each column starts one row above the top: -88, -44, 0 ... 176.
    EXPECT_EQ(arrows[0].centre.y(), -88);
    EXPECT_EQ(arrows[6].centre.y(), 176);
    // The checkerboard: 0.12 only where column + row is -1, then 0.18 and 0.24 alternating.
    EXPECT_NEAR(arrows[0].opacity, 0.12, 1e-9);
    EXPECT_NEAR(arrows[1].opacity, 0.18, 1e-9);
    EXPECT_NEAR(arrows[2].opacity, 0.24, 1e-9);
    EXPECT_NEAR(arrows[7].opacity, 0.18, 1e-9);   // column 1, row -1
}

TEST(CardKitTest, DownArrowColumnsMoveAtTheirOwnSpeedsAndWrapAfterTheHeightAndOneRow)
{
    // At time 1 the columns have moved 70, 90, 110 and 70 pixels, so column 3 runs at column 0's
    // speed. At time 3, column 2 has moved 330, which passes the wrap length of 200 + 44 = 244. It
    // therefore stands at 330 - 244 = 86 below its start, which is -2.
    const struct {
        double time;
        int column;
        qreal firstY;
    } cases[] = {
        {1, 0, 70 - 88},    {1, 1, 90 - 88},   {1, 2, 110 - 88},   {1, 3, 70 - 88},
        {3, 2, 330 - 244 - 88},   // 330 wraps after 200 + 44
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.time);
        SCOPED_TRACE(item.column);
        const QList<ArrowFlowOverlay::Arrow> arrows = DownArrowFlowOverlay::downArrows(300, 200, item.time);
        // column * 7 is the first arrow of that column, because this area always yields seven
        // arrows per column.
        EXPECT_NEAR(arrows[item.column * 7].centre.y(), item.firstY, 1e-9);
    }
}

TEST(CardKitTest, NarrowAndLowAreasStillGetFourColumnsOfThreeArrows)
{
    // Even 120 by 30 keeps four columns, each with three arrows: 12 in all.
    EXPECT_EQ(DownArrowFlowOverlay::downArrows(120, 30, 5).size(), 4 * 3);
}

TEST(CardKitTest, DownArrowsDrawOnlyWhileListeningAndReceiving)
{
    const struct {
        bool listening;
        bool receiving;
        bool drawn;
    } cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
    for (const auto& item : cases) {
        SCOPED_TRACE(item.listening);
        SCOPED_TRACE(item.receiving);
        DownArrowFlowOverlay overlay;
        overlay.resize(300, 200);
        // A fixed clock makes the arrow positions independent of wall time, so the rendered pixels
        // can be checked.
        overlay.setClock([] { return 1.0; });
        overlay.setIsListening(item.listening);
        overlay.setIsActive(item.receiving);
        EXPECT_EQ(overlay.isActive(), item.drawn);
        // The picture starts fully transparent, so any drawn arrow leaves a pixel with alpha above
        // zero. The scan stops at the first such pixel.
        QImage picture(300, 200, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        overlay.render(&picture);
        bool anyDrawn = false;
        for (int y = 0; y < picture.height() && !anyDrawn; ++y)
            for (int x = 0; x < picture.width() && !anyDrawn; ++x)
                anyDrawn = qAlpha(picture.pixel(x, y)) > 0;
        EXPECT_EQ(anyDrawn, item.drawn);
    }
}

TEST(CardKitTest, ATitleShrinksToItsLeastSizeBeforeItIsShortened)
{
    // The header title starts at 13 pixels. At a third of its full width it reaches the least
    // size, qRound(13 * 0.72) = 9, and ends in an ellipsis.
    UnifiedCardHeader header(QStringLiteral("cloud.fill"), QStringLiteral("Brivel Cloud Status Of This Site"), Qt::white);
    const FittingLabel& title = *header.titleLabel();
    // The width is measured in the label's own font, so at this width nothing needs to shrink or
    // be cut.
    const int fullWidth = QFontMetrics(title.font()).horizontalAdvance(title.text());

    EXPECT_EQ(title.fittedText(fullWidth), title.text());
    EXPECT_EQ(title.fittedFont(fullWidth).pixelSize(), 13);

    // A little narrower: smaller, but whole.
    const int narrower = fullWidth * 85 / 100;
    EXPECT_LT(title.fittedFont(narrower).pixelSize(), 13);
    EXPECT_EQ(title.fittedText(narrower), title.text());

    // Far too narrow: the least size, 72 % of 13, and an ellipsis.
    const int tooNarrow = fullWidth / 3;
    EXPECT_EQ(title.fittedFont(tooNarrow).pixelSize(), qRound(13 * 0.72));
    EXPECT_TRUE(title.fittedText(tooNarrow).endsWith(QChar(0x2026)));
}

TEST(CardKitTest, TextThatFitsAtNoSizeIsShortenedAtTheLeastSize)
{
    // Shares whose steps down from 1 never land on them exactly.
    for (const qreal least : {0.54, 0.68, 0.72, 0.85}) {
        SCOPED_TRACE(least);
        FittingLabel label(QStringLiteral("Uploaded to the cloud"));
        QFont font = label.font();
        font.setPixelSize(20);
        label.setFont(font);
        label.setMinimumScaleFactor(least);
        // With a 20-pixel font, the least sizes come to qRound of 10.8, 13.6, 14.4 and 17, that is
        // 11, 14, 14 and 17. A 10-pixel width is too narrow for any of them.
        EXPECT_EQ(label.fittedFont(10).pixelSize(), qRound(20 * least));
    }
}

TEST(CardKitTest, TextIsShortenedOnlyOnceItsLeastSizeIsReached)
{
    FittingLabel label(QStringLiteral("Uploaded"));
    QFont font = label.font();
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    label.setFont(font);
    label.setMinimumScaleFactor(0.68);
    label.setTightensLetterSpacing(true);
    // For every width from 20 to 120, if the text is altered, the size must already be qRound(15 *
    // 0.68) = 10. This holds even with demibold weight and tightened letter spacing.
    for (int width = 20; width <= 120; ++width) {
        SCOPED_TRACE(width);
        if (label.fittedText(width) != label.text()) {
            EXPECT_EQ(label.fittedFont(width).pixelSize(), qRound(15 * 0.68));
        }
    }
}

TEST(CardKitTest, AMetricRowWritesItsCountWithTheLocalesGrouping)
{
    // The en_US default gives comma grouping. It is put back to the system locale afterwards so
    // later tests do not inherit it.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    CardMetricRow row(QStringLiteral("Images"), 0);
    row.setValue(1234567);
    EXPECT_EQ(row.valueText(), QStringLiteral("1,234,567"));
    QLocale::setDefault(QLocale::system());
}

TEST(CardKitTest, TheTooltipIsAsLargeAsAllItsLines)
{
    // The tooltip's size equals its size hint even in a 40 by 40 host. A height above 3 * 11 means
    // three lines of more than 11 pixels each. The tooltip starts hidden and lets mouse events
    // pass through.
    QWidget host;
    host.resize(40, 40);   // much smaller than the bubble
    StorageHoverTooltip tooltip(&host);
    tooltip.setText(QStringLiteral("Used: 2.50 GB\nFree: 7.50 GB\nTotal: 10.00 GB"));
    const QSize bubble = tooltip.sizeHint();
    EXPECT_EQ(tooltip.size(), bubble);
    EXPECT_GT(bubble.height(), 3 * 11);
    EXPECT_FALSE(tooltip.isShown());
    tooltip.setShown(true);
    EXPECT_TRUE(tooltip.isShown());
    EXPECT_TRUE(tooltip.testAttribute(Qt::WA_TransparentForMouseEvents));
}

} // namespace
