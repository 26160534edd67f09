/*
 * Tests the chart's axis label math: count labels from the scale top down to zero, time labels
 * spread in even steps over the window, the rectangle and alignment of each time label, and time
 * formats per timeframe and locale. Every formatting call passes the en_US locale or a German one,
 * so the results do not depend on the machine's settings. The local helper builds December 2026
 * times in local time.
 */
#include "BrivelGateway/Dashboard/ChartAxisLabels.h"

#include "BrivelGateway/Dashboard/ChartTimeLabel.h"

#include <gtest/gtest.h>

namespace {

const QLocale english(QLocale::English, QLocale::UnitedStates);

// Builds a December 2026 local time from day, hour and an optional minute, which defaults to zero.
QDateTime local(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute), Qt::LocalTime);
}

} // namespace

TEST(ChartAxisLabelsTest, CountLabelsRunFromTheScaleDownToZero)
{
    // The labels step down by maxValue / (tickCount - 1) and round halves away from zero. Five
    // over three ticks steps by 2.5, giving 5, 3 (from 2.5) and 0. Five over four ticks gives 5, 3
    // (from 3.33), 2 (from 1.67) and 0. A single tick yields the top only, and 1000 gets locale
    // grouping.
    const struct {
        qint64 maxValue;
        int tickCount;
        QStringList texts;
    } cases[] = {
        {5, 6, {"5", "4", "3", "2", "1", "0"}},
        {10, 6, {"10", "8", "6", "4", "2", "0"}},
        {20, 6, {"20", "16", "12", "8", "4", "0"}},
        {1000, 6, {"1,000", "800", "600", "400", "200", "0"}},
        {5, 3, {"5", "3", "0"}},          // 2.5 rounds away from zero
        {5, 4, {"5", "3", "2", "0"}},     // 3.33 and 1.67
        {5, 1, {"5"}},                    // one tick: the top only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxValue << " in " << c.tickCount);
        EXPECT_EQ((ChartYAxisLabels{c.maxValue, c.tickCount}.texts(english)), c.texts);
    }
}

TEST(ChartAxisLabelsTest, TimeLabelsRunFromTheOldestBucketToTheNewest)
{
    const QDateTime start = local(12, 0);
    // With fewer buckets than the 5 passed in, each bucket start gets a label. No buckets or one
    // bucket still yields two dates, the start and one bucket duration later; 900-second buckets
    // give a 15-minute step.
    const struct {
        const char* name;
        int valuesCount;
        double bucketDuration;
        QList<QDateTime> dates;
    } cases[] = {
        {"no buckets: the start and one bucket on", 0, 3600, {start, local(12, 1)}},
        {"one bucket", 1, 3600, {start, local(12, 1)}},
        {"two buckets", 2, 900, {start, local(12, 0, 15)}},
        {"three buckets: each one", 3, 3600, {start, local(12, 1), local(12, 2)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((ChartXAxisLabels{c.valuesCount, 5, TransferTimeframe::oneDay, start, c.bucketDuration}.dates()),
                  c.dates);
    }
}

// Labels stand at equal shares of the width, so each names the time at its share of the span: even
// steps of time, not the bucket starts nearest them.
TEST(ChartAxisLabelsTest, EachTimeFrameIsLabelledInEvenStepsOfItsSpan)
{
    const auto at = [](int month, int day, int hour, int minute, int second = 0) {
        return QDateTime(QDate(2026, month, day), QTime(hour, minute, second), Qt::LocalTime);
    };
    // Each span splits into four equal steps. One hour's 55 minutes gives steps of 13 minutes 45
    // seconds. The texts drop the seconds instead of rounding, so 03:58:45 reads "03:58". One
    // day's labels cross midnight to 04:00 and show only the time.
    const struct {
        TransferTimeframe timeframe;
        QDateTime windowStart;
        QList<QDateTime> dates;
        QStringList texts;
    } cases[] = {
        {TransferTimeframe::oneHour, at(12, 14, 3, 45),   // 55 minutes in steps of 13:45
         {at(12, 14, 3, 45), at(12, 14, 3, 58, 45), at(12, 14, 4, 12, 30), at(12, 14, 4, 26, 15), at(12, 14, 4, 40)},
         {"03:45", "03:58", "04:12", "04:26", "04:40"}},
        {TransferTimeframe::fourHours, at(12, 14, 1, 0),   // 3:45 in steps of 56:15
         {at(12, 14, 1, 0), at(12, 14, 1, 56, 15), at(12, 14, 2, 52, 30), at(12, 14, 3, 48, 45), at(12, 14, 4, 45)},
         {"01:00", "01:56", "02:52", "03:48", "04:45"}},
        {TransferTimeframe::oneDay, at(12, 13, 5, 0),   // 23 hours in steps of 5:45
         {at(12, 13, 5, 0), at(12, 13, 10, 45), at(12, 13, 16, 30), at(12, 13, 22, 15), at(12, 14, 4, 0)},
         {"05:00", "10:45", "16:30", "22:15", "04:00"}},
        {TransferTimeframe::oneWeek, at(12, 7, 0, 0),   // 162 hours in steps of 40:30
         {at(12, 7, 0, 0), at(12, 8, 16, 30), at(12, 10, 9, 0), at(12, 12, 1, 30), at(12, 13, 18, 0)},
         {"Mon 00:00", "Tue 16:30", "Thu 09:00", "Sat 01:30", "Sun 18:00"}},
        {TransferTimeframe::oneMonth, at(11, 14, 0, 0),   // 29 days in steps of 7 days and 6 hours
         {at(11, 14, 0, 0), at(11, 21, 6, 0), at(11, 28, 12, 0), at(12, 5, 18, 0), at(12, 13, 0, 0)},
         {"Nov 14", "Nov 21", "Nov 28", "Dec 5", "Dec 13"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeframe.rawValue().toStdString());
        // Each timeframe uses its own default bucket count and bucket length, so the span follows
        // from them.
        const ChartXAxisLabels labels{c.timeframe.defaultBucketCount(), 5, c.timeframe, c.windowStart,
                                      double(c.timeframe.secondsPerBucket())};
        EXPECT_EQ(labels.dates(), c.dates);
        EXPECT_EQ(labels.texts(english), c.texts);
    }
}

TEST(ChartAxisLabelsTest, TimeLabelsTakeEqualSharesTheFirstLeftTheLastRightTheOthersCentred)
{
    // The 400-wide strip at x 54 is cut into five 80-wide slots, at 54, 134, 214, 294 and 374. The
    // first slot aligns left, the last right and the rest centre, and each keeps the strip's y and
    // height.
    const ChartXAxisLabels labels{24, 5, TransferTimeframe::oneDay, local(12, 0), 3600};
    const QList<ChartXAxisLabels::Placement> placed = labels.placements(QRectF(54, 300, 400, 18));
    const QList<ChartXAxisLabels::Placement> wanted = {
        {QRectF(54, 300, 80, 18), Qt::AlignLeft},
        {QRectF(134, 300, 80, 18), Qt::AlignHCenter},
        {QRectF(214, 300, 80, 18), Qt::AlignHCenter},
        {QRectF(294, 300, 80, 18), Qt::AlignHCenter},
        {QRectF(374, 300, 80, 18), Qt::AlignRight},
    };
    EXPECT_EQ(placed, wanted);
}

TEST(ChartAxisLabelsTest, TimesAreWrittenForTheTimeframeInTheLocalesOrder)
{
    const QDateTime saturday = local(12, 14, 5);
    const QLocale german(QLocale::German, QLocale::Germany);
    // The templates are locale-neutral. German changes the order and punctuation, so the results
    // are "Sa., 14:05" and "12. Dez.".
    const struct {
        TransferTimeframe timeframe;
        const char* dateTemplate;
        QString english;
        QString german;
    } cases[] = {
        {TransferTimeframe::oneHour, "HH:mm", "14:05", "14:05"},
        {TransferTimeframe::fourHours, "HH:mm", "14:05", "14:05"},
        {TransferTimeframe::oneDay, "HH:mm", "14:05", "14:05"},
        {TransferTimeframe::oneWeek, "EEE HH:mm", "Sat 14:05", "Sa., 14:05"},
        {TransferTimeframe::oneMonth, "MMM d", "Dec 12", "12. Dez."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeframe.rawValue().toStdString());
        EXPECT_EQ(chartTimeTemplate(c.timeframe), QLatin1String(c.dateTemplate));
        EXPECT_EQ(chartTimeText(saturday, c.timeframe, english), c.english);
        EXPECT_EQ(chartTimeText(saturday, c.timeframe, german), c.german);
    }
    // Three buckets of 21600 seconds, which is 6 hours, from Saturday 14:05 give one label per
    // bucket, the last one past midnight on Sunday.
    const ChartXAxisLabels week{3, 5, TransferTimeframe::oneWeek, saturday, 21600};
    EXPECT_EQ(week.texts(english), (QStringList{"Sat 14:05", "Sat 20:05", "Sun 02:05"}));
}
