/*
 * Checks DateUtils, which reads DICOM date and time texts and formats moments for display. getDate
 * picks its layout from the text's length and returns the local start of the named day, or the
 * first moment after it when the zone skipped that day. convertTimeText drops fractions. The
 * display helpers differ in which zone they show. Tests switch TZ per case, and TearDown restores
 * the suite's zone after each test.
 */
#include "KorUtils/Formatting/DateUtils.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Every test of this file sees the same zone (two hours east of UTC in March) and English names.
class DateUtilsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // tzset makes the C library reread TZ; without it, local time would keep the previous
        // zone.
        qputenv("TZ", "Europe/Berlin");
        tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    static void useZone(const char* zone)
    {
        qputenv("TZ", zone);
        tzset();
    }
    void TearDown() override { useZone("Europe/Berlin"); }
    static QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
    {
        // Builds a wall-clock time in whatever zone TZ currently names.
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::systemTimeZone());
    }
};

} // namespace

TEST_F(DateUtilsTest, DicomDatesAreReadByTheirLength)
{
    // Eight digits, ten characters with full stops, six and four digits are read; the hyphenated
    // and seven-digit texts give nullopt, and "20241332" fails because month 13 does not exist.
    const struct { const char* name; std::optional<QString> text; std::optional<QDateTime> date; } cases[] = {
        {"nothing", std::nullopt, std::nullopt},
        {"empty", QString(), std::nullopt},
        {"with a hyphen", QStringLiteral("2024-03-15"), std::nullopt},
        {"eight digits", QStringLiteral("20240315"), local(2024, 3, 15)},
        {"ten with full stops", QStringLiteral("2024.03.15"), local(2024, 3, 15)},
        {"year and month", QStringLiteral("202403"), local(2024, 3, 1)},
        {"year", QStringLiteral("2024"), local(2024, 1, 1)},
        {"seven digits read as eight", QStringLiteral("2024031"), std::nullopt},
        {"no date", QStringLiteral("20241332"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DateUtils::getDate(c.text), c.date);
    }
    // convertDate writes dd/MM/yyyy and gives nullopt for a text it cannot read.
    EXPECT_EQ(DateUtils::convertDate(QStringLiteral("20240315")), QStringLiteral("15/03/2024"));
    EXPECT_EQ(DateUtils::convertDate(QStringLiteral("x")), std::nullopt);
}

TEST_F(DateUtilsTest, ADicomDateIsTheDayItNamesEvenWhereThatDaysMidnightDoesNotExist)
{
    // The first four zones moved their clocks from midnight to one o'clock on that day.
    const struct { const char* zone; const char* text; QDate day; } cases[] = {
        {"America/Sao_Paulo", "20181104", QDate(2018, 11, 4)},
        {"Africa/Cairo", "20230428", QDate(2023, 4, 28)},
        {"Asia/Tehran", "20210322", QDate(2021, 3, 22)},
        {"America/Havana", "20230312", QDate(2023, 3, 12)},
        {"Asia/Kolkata", "20230312", QDate(2023, 3, 12)},
        {"America/Havana", "202303", QDate(2023, 3, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.text);
        useZone(c.zone);
        // Stops the case if the system did not take the zone, since the missing midnight would
        // then not be exercised.
        ASSERT_EQ(QTimeZone::systemTimeZoneId(), QByteArray(c.zone));
        const std::optional<QDateTime> date = DateUtils::getDate(QString::fromLatin1(c.text));
        EXPECT_TRUE(date && date->isValid());
        if (!date)
            continue;
        // Converting back to the system zone must give the named day even though the moment may
        // fall after midnight; the Kolkata case, not among the four, is the control.
        EXPECT_EQ(date->toTimeZone(QTimeZone::systemTimeZone()).date(), c.day);
        EXPECT_EQ(DateUtils::convertDate(QString::fromLatin1(c.text)), c.day.toString(QStringLiteral("dd/MM/yyyy")));
        EXPECT_EQ(DateUtils::dobFormat(date), c.day.toString(QStringLiteral("yyyy/MM/dd")));
        EXPECT_EQ(DateUtils::genericDateformat(date), QLocale().toString(c.day, QStringLiteral("MMM d, yyyy")));
    }
}

TEST_F(DateUtilsTest, ADayTheZoneSkippedIsReadAsTheFirstMomentAfterIt)
{
    // Samoa went from the 29th of December 2011 to the 31st, the Marshall Islands from the 20th of
    // August 1993 to the 22nd: both crossed the date line.
    const struct { const char* zone; const char* text; QDateTime firstMoment; const char* written; } cases[] = {
        {"Pacific/Apia", "20111230", QDateTime(QDate(2011, 12, 30), QTime(10, 0), QTimeZone::utc()), "31/12/2011"},
        {"Pacific/Apia", "2011.12.30", QDateTime(QDate(2011, 12, 30), QTime(10, 0), QTimeZone::utc()), "31/12/2011"},
        {"Pacific/Kwajalein", "19930821", QDateTime(QDate(1993, 8, 21), QTime(12, 0), QTimeZone::utc()), "22/08/1993"},
        {"Pacific/Apia", "20111229", QDateTime(QDate(2011, 12, 29), QTime(10, 0), QTimeZone::utc()), "29/12/2011"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.text);
        useZone(c.zone);
        ASSERT_EQ(QTimeZone::systemTimeZoneId(), QByteArray(c.zone));
        const std::optional<QDateTime> date = DateUtils::getDate(QString::fromLatin1(c.text));
        ASSERT_TRUE(date.has_value());
        EXPECT_TRUE(date->isValid());
        // The expected moment lies within the skipped day in UTC, so convertDate writes it as the
        // next day that exists locally, while the 29th existed and keeps its own date.
        EXPECT_EQ(*date, c.firstMoment);
        EXPECT_EQ(DateUtils::convertDate(QString::fromLatin1(c.text)), QString::fromLatin1(c.written));
    }
}

TEST_F(DateUtilsTest, DicomTimesIgnoreFractionsAndAreReadByTheirLength)
{
    const struct { const char* name; std::optional<QString> text; std::optional<QString> time; } cases[] = {
        {"nothing", std::nullopt, std::nullopt},
        {"dots only", QStringLiteral("..."), std::nullopt},
        {"six digits and a fraction", QStringLiteral("143005.123456"), QStringLiteral("14:30:05")},
        {"hour and minute", QStringLiteral("1430"), QStringLiteral("14:30:00")},
        {"with colons", QStringLiteral("14:30:05"), QStringLiteral("14:30:05")},
        {"hour", QStringLiteral("07"), QStringLiteral("07:00:00")},
        {"no time", QStringLiteral("256000"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DateUtils::convertTimeText(c.text), c.time);
    }
}

TEST_F(DateUtilsTest, DisplayFormsSeeTheirOwnZone)
{
    // 23:30 UTC on 14 March is already 15 March in the system's zone.
    const QDateTime moment(QDate(2024, 3, 14), QTime(23, 30, 5), QTimeZone::utc());
    const struct { const char* name; QString text; const char* expected; } cases[] = {
        {"format in UTC", DateUtils::format(moment, QTimeZone::utc()), "2024/03/14 23:30:05"},
        {"dobFormat", DateUtils::dobFormat(local(2024, 12, 30)), "2024/12/30"},
        {"genericDateformatWithDay", DateUtils::genericDateformatWithDay(moment), "Thu, 14 Mar 2024"},
        {"genericDateformat", DateUtils::genericDateformat(moment), "Mar 15, 2024"},
        {"referencesDateformat", DateUtils::referencesDateformat(moment), "14 Mar, 2024"},
        {"dateTimeformat", DateUtils::dateTimeformat(moment), "14 Mar 2024 - 23:30"},
        {"genericDateTimeformat", DateUtils::genericDateTimeformat(moment), "Mar 15, 2024 - 00:30"},
        {"dateTimeformatCurrentTimeZone", DateUtils::dateTimeformatCurrentTimeZone(moment), "15 Mar 2024 - 00:30"},
        {"timeformat", DateUtils::timeformat(moment), "00:30:05"},
        {"no date", DateUtils::timeformat(std::nullopt), "-"},
        {"no date with a zone", DateUtils::format(std::nullopt, QTimeZone::utc()), "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text, QString::fromLatin1(c.expected));
    }
    EXPECT_EQ(DateUtils::year(local(2031, 6, 1)), QStringLiteral("2031"));
    // year pads to four digits, so year 987 gives "0987".
    EXPECT_EQ(DateUtils::year(local(987, 6, 1)), QStringLiteral("0987"));
}
