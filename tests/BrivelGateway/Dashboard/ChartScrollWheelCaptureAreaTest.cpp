/*
 * Tests a wheel capture area laid over a plot. It reduces pixel and angle deltas to one vertical
 * scroll amount and reports scrolls made over itself while every wheel event still reaches the
 * widget beneath. It also follows a new parent window and stops reporting when hidden or deleted.
 * The fixture records the reported deltas and counts the wheel events that reach the lower widget
 * through an event filter.
 */
#include "BrivelGateway/Dashboard/ChartScrollWheelCaptureArea.h"

#include "tests/BrivelGateway/Dashboard/WheelEvents.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The window owns below and area as Qt children, so resetting the unique_ptr deletes all three.
class ChartScrollWheelCaptureAreaTest : public ::testing::Test {
protected:
    // A window whose lower part is a widget under the capture area, as the plot lies under it.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QWidget* below = new QWidget(window.get());
    ChartScrollWheelCaptureArea* area = new ChartScrollWheelCaptureArea(window.get());
    QList<double> deltas;
    WheelCounter reachedBelow;

    void SetUp() override
    {
        window->resize(400, 300);
        below->setGeometry(0, 100, 400, 200);
        // The area covers x 50 to 350 and y 120 to 270 of the window, inside below's band from y
        // 100 to 300.
        area->setGeometry(50, 120, 300, 150);
        area->setOnScroll([this](double delta) { deltas << delta; });
        below->installEventFilter(&reachedBelow);
        window->show();
    }
};

} // namespace

TEST_F(ChartScrollWheelCaptureAreaTest, OnlyMainlyVerticalMovementCounts)
{
    // A pixel delta is used as it is when present. Otherwise the angle delta is divided by 12, so
    // 120 gives 10 and 30 gives 2.5. A delta is reported only when its vertical part is larger
    // than its horizontal part, so equal diagonals and zero give nothing, and (60, 120) gives 10.
    const struct {
        const char* name;
        QPoint pixelDelta;
        QPoint angleDelta;
        std::optional<double> delta;
    } cases[] = {
        {"a touchpad's pixels as they are", {0, 7}, {0, 60}, 7},
        {"upwards", {1, -12}, {0, -120}, -12},
        {"a wheel notch: ten pixels", {}, {0, 120}, 10},
        {"a notch back", {}, {0, -120}, -10},
        {"a fine wheel's part of a notch", {}, {0, 30}, 2.5},
        {"sideways", {9, 3}, {}, std::nullopt},
        {"diagonal, equal", {5, -5}, {}, std::nullopt},
        {"a diagonal notch", {}, {120, 120}, std::nullopt},
        {"mostly down, a little sideways", {}, {60, 120}, 10},
        {"no movement", {}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChartScrollWheelCaptureArea::verticalScrollDelta(c.pixelDelta, c.angleDelta), c.delta);
    }
}

TEST_F(ChartScrollWheelCaptureAreaTest, WheelEventsOverTheAreaAreReportedAndPassOn)
{
    // (51, 269) lies just inside the area's corner. (20, 200) and (200, 290) lie on below but
    // outside the area. Every case must still reach below exactly once.
    const struct {
        const char* name;
        QPointF at;
        QPoint pixelDelta;
        QPoint angleDelta;
        QList<double> reported;
    } cases[] = {
        {"a touchpad over the area", {200, 200}, {0, 6}, {0, 48}, {6}},
        {"a wheel notch over the area", {51, 269}, {}, {0, -120}, {-10}},
        {"sideways over the area", {200, 200}, {8, 2}, {}, {}},
        {"below, beside the area", {20, 200}, {}, {0, 120}, {}},
        {"below, under the area", {200, 290}, {}, {0, 120}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        deltas.clear();
        const int before = reachedBelow.count;
        sendWheel(*window, c.at, c.pixelDelta, c.angleDelta);
        EXPECT_EQ(deltas, c.reported);
        EXPECT_EQ(reachedBelow.count, before + 1);   // never swallowed
    }

    deltas.clear();
    // (200, 50) misses both below and the area. A hidden area reports nothing, and reporting
    // resumes once it is shown again.
    sendWheel(*window, {200, 50}, {}, {0, 120});   // above the widget, outside the area
    EXPECT_TRUE(deltas.isEmpty());
    area->hide();
    sendWheel(*window, {200, 200}, {}, {0, 120});
    EXPECT_TRUE(deltas.isEmpty());
    area->show();
    sendWheel(*window, {200, 200}, {}, {0, 120});
    EXPECT_EQ(deltas, QList<double>{10});
}

TEST_F(ChartScrollWheelCaptureAreaTest, TheAreaFollowsItsWindowAndLeavesNoWatchBehind)
{
    // While the area belongs to the first window, a wheel over another window is not reported.
    QWidget other;
    other.resize(400, 300);
    other.show();
    sendWheel(other, {200, 200}, {}, {0, 120});   // another window: not the area's
    EXPECT_TRUE(deltas.isEmpty());

    // After the area moves to the other window, only wheels over that window are reported.
    area->setParent(&other);
    area->setGeometry(50, 120, 300, 150);
    area->show();
    sendWheel(*window, {200, 200}, {}, {0, 120});
    EXPECT_TRUE(deltas.isEmpty());
    sendWheel(other, {200, 200}, {}, {0, 120});
    EXPECT_EQ(deltas, QList<double>{10});

    // After the area is deleted, wheels over its last window add nothing, so deltas stay at the
    // earlier single 10.
    delete area;
    sendWheel(other, {200, 200}, {}, {0, 120});   // nothing watches any more
    EXPECT_EQ(deltas, QList<double>{10});
}
