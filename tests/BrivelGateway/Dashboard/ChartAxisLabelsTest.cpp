#include "BrivelGateway/Dashboard/ChartAxisLabels.h"

#include "BrivelGateway/Dashboard/ChartTimeLabel.h"

#include <gtest/gtest.h>

namespace {

const QLocale english(QLocale::English, QLocale::UnitedStates);

QDateTime local(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute), Qt::LocalTime);
}

} // namespace

TEST(ChartAxisLabelsTest, CountLabelsRunFromTheScaleDownToZero)
{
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

TEST(ChartAxisLabelsTest, TimeLabelsRunFromTheOldestBucketToTheNewestOnBucketStarts)
{
    const QDateTime start = local(12, 0);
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
        // Spread evenly, each on the nearest bucket start: whole hours, never 05:45 or 11:30.
        {"a day of hours: five on whole hours", 24, 3600,
         {start, local(12, 6), local(12, 12), local(12, 17), local(12, 23)}},
        {"a week of six hours: on bucket starts", 28, 21600, {start, local(13, 18), local(15, 12), local(17, 0), local(18, 18)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((ChartXAxisLabels{c.valuesCount, 5, TransferTimeframe::oneDay, start, c.bucketDuration}.dates()),
                  c.dates);
    }
}

TEST(ChartAxisLabelsTest, TimesAreWrittenForTheTimeframeInTheLocalesOrder)
{
    const QDateTime saturday = local(12, 14, 5);
    const QLocale german(QLocale::German, QLocale::Germany);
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
    const ChartXAxisLabels week{3, 5, TransferTimeframe::oneWeek, saturday, 21600};
    EXPECT_EQ(week.texts(english), (QStringList{"Sat 14:05", "Sat 20:05", "Sun 02:05"}));
}
