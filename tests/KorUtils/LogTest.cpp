/*
 * Checks Log's line format: a file marker, the base file name, the function, the line number, and
 * an optional message after the bulb marker. It also covers the default call site, timed lines and
 * the clock text, elapsed-second lines, JSON output, and whole lines under concurrent writers.
 * CapturedOutput collects what each call writes, so it can be compared line by line.
 */
#include "KorUtils/Log.h"

#include "tests/support/CapturedOutput.h"

#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

// These are the prefix that opens every line and the separator written before any message.
const QString start = QStringLiteral("📄 ");
const QString message = QStringLiteral(" 💡 ");

LogSite storeLoad()
{
    // Only the part of the path after the last slash is printed.
    return LogSite(QStringLiteral("load()"), QStringLiteral("/src/App/Store.source"), 12);
}

} // namespace

TEST(LogTest, LinesCarryTheMarkersLocationAndMessage)
{
    // A call with only a site writes no message part. nullopt and an empty optional are both
    // written as "-". error writes the exception's what() text, and a file name without a slash is
    // printed whole.
    const struct {
        const char* name;
        std::function<void()> call;
        QString expected;
    } cases[] = {
        {"d without message", [] { Log::d(storeLoad()); }, start + QStringLiteral("Store.source 👉 load() ➡ 12")},
        {"d with nothing", [] { Log::d(std::nullopt, storeLoad()); },
         start + QStringLiteral("Store.source 👉 load() ➡ 12") + message + QStringLiteral("-")},
        {"d with text", [] { Log::d(QStringLiteral("ready"), storeLoad()); },
         start + QStringLiteral("Store.source 👉 load() ➡ 12 💡 ready")},
        {"d with a number", [] { Log::d(5, storeLoad()); }, start + QStringLiteral("Store.source 👉 load() ➡ 12 💡 5")},
        {"d with an empty optional", [] { Log::d(std::optional<QString>(), storeLoad()); },
         start + QStringLiteral("Store.source 👉 load() ➡ 12 💡 -")},
        {"error", [] { Log::error(std::runtime_error("disk gone"), storeLoad()); },
         start + QStringLiteral("Store.source 👉 load() ➡ 12 💡 disk gone")},
        {"file without slash", [] { Log::d(LogSite(QStringLiteral("f()"), QStringLiteral("plain"), 3)); },
         start + QStringLiteral("plain 👉 f() ➡ 3")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedOutput output;
        c.call();
        // Each call must produce exactly one line.
        EXPECT_EQ(output.lines(), QStringList{c.expected});
    }
}

TEST(LogTest, TheLineMarkerHasNoVariationSelector)
{
    CapturedOutput output;
    Log::d(storeLoad());
    const QString line = output.lines().value(0);
    // The arrow U+27A1 must appear without the U+FE0F variation selector after it.
    EXPECT_TRUE(line.contains(QChar(0x27A1)));
    EXPECT_FALSE(line.contains(QChar(0xFE0F)));
}

TEST(LogTest, DefaultLocationIsTheCallersFileAndLine)
{
    CapturedOutput output;
    // The line number is taken just before the call, and the default site must report this file's
    // base name and that line.
    const int line = __LINE__ + 1;
    Log::d(QStringLiteral("here"));
    const QString written = output.lines().value(0);
    EXPECT_TRUE(written.startsWith(start + QStringLiteral("LogTest.cpp 👉 "))) << written.toStdString();
    EXPECT_TRUE(written.endsWith(QStringLiteral(" ➡ %1 💡 here").arg(line))) << written.toStdString();
}

TEST(LogTest, TimedLinesWriteTheClockWithoutLeadingZerosOnHourAndMinute)
{
    CapturedOutput output;
    Log::t(storeLoad());
    Log::t(5, storeLoad());
    const QStringList lines = output.lines();
    ASSERT_EQ(lines.size(), 2);
    // Hours and minutes carry no leading zero, seconds have two digits, and four fraction digits
    // follow a '+'. A line without a message ends in a space.
    const QString time = QStringLiteral("([1-9]?\\d):([1-5]?\\d):(\\d\\d)\\+(\\d{4})");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^📄 Store\\.source 👉 load\\(\\) ➡ 12 🕒 ") + time + QStringLiteral(" $"))
                    .match(lines[0]).hasMatch())
        << lines[0].toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^📄 Store\\.source 👉 load\\(\\) ➡ 12 🕒 ") + time + QStringLiteral(" 💡 5$"))
                    .match(lines[1]).hasMatch())
        << lines[1].toStdString();
}

TEST(LogTest, TimeTextOfAKnownInstant)
{
    // With TZ set to UTC and tzset applied, local time equals UTC, so the clock text of a fixed
    // instant is known in advance.
    qputenv("TZ", "UTC");
    tzset();
    using namespace std::chrono;
    const sys_days day = 2026y / December / 12d;
    const auto instant = system_clock::time_point(day + 9h + 5min + 7s + microseconds(123456));
    // 123456 µs becomes "1234", so the four fraction digits are truncated (rounding would give
    // 1235). Hour 9 and minute 5 lose their leading zeros.
    EXPECT_EQ(Log::timeText(instant), QStringLiteral("9:5:07+1234"));
    EXPECT_EQ(Log::timeText(system_clock::time_point(day + 23h + 59min)), QStringLiteral("23:59:00+0000"));
}

TEST(LogTest, ElapsedSecondsArePositiveForThePastAndNegativeForTheFuture)
{
    CapturedOutput output;
    // timeInterval writes the seconds from the given time to now: 2 s ago gives a value in [2, 3),
    // and a future time gives a negative value.
    Log::timeInterval(QDateTime::currentDateTime().addSecs(-2), storeLoad());
    Log::timeInterval(QDateTime::currentDateTime().addSecs(60), storeLoad());
    const QStringList lines = output.lines();
    ASSERT_EQ(lines.size(), 2);
    // The number is the text after the first message separator.
    const double past = lines[0].section(message, 1).toDouble();
    const double future = lines[1].section(message, 1).toDouble();
    EXPECT_GE(past, 2.0);
    EXPECT_LT(past, 3.0);
    EXPECT_LT(future, 0.0);
    // secondsText keeps at least one decimal, so 2 is written as "2.0".
    EXPECT_EQ(Log::secondsText(2.0), QStringLiteral("2.0"));
    EXPECT_EQ(Log::secondsText(2.5), QStringLiteral("2.5"));
    EXPECT_EQ(Log::secondsText(-0.1), QStringLiteral("-0.1"));
}

TEST(LogTest, JsonIsPrettyPrintedOrReportedWithItsRawText)
{
    {
        CapturedOutput output;
        // Valid JSON is printed indented, starting on the same line as the separator.
        Log::json(R"({"a":1,"b":[true]})", storeLoad());
        const QString text = output.text();
        EXPECT_TRUE(text.startsWith(start + QStringLiteral("Store.source 👉 load() ➡ 12 💡 {\n")));
        EXPECT_TRUE(text.contains(QStringLiteral("\"a\": 1")));
        EXPECT_TRUE(text.endsWith(QStringLiteral("}\n")));
    }
    {
        CapturedOutput output;
        // Unparsable text gives a first line that does not end in the separator, then a line with
        // the raw text.
        Log::json("not json", storeLoad());
        const QStringList lines = output.lines();
        ASSERT_EQ(lines.size(), 2);
        EXPECT_FALSE(lines[0].endsWith(message));
        EXPECT_EQ(lines[1], start + QStringLiteral("Store.source 👉 load() ➡ 12 💡 not json"));
    }
    {
        CapturedOutput output;
        // These bytes are not UTF-8, so the raw text is written as "-".
        Log::json(QByteArray("\xff\xfe{", 3), storeLoad());
        const QStringList lines = output.lines();
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines[1].endsWith(message + QStringLiteral("-")));
    }
}

TEST(LogTest, ConcurrentCallersWriteWholeLines)
{
    CapturedOutput output;
    const QString payload(300, QLatin1Char('x'));
    // Eight threads each write 200 lines with a 300-character payload, and every one of the 1600
    // lines must match the full pattern, with no pieces of another line mixed in.
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &payload] {
            for (int i = 0; i < 200; ++i)
                Log::d(QStringLiteral("%1-%2-").arg(t).arg(i) + payload, storeLoad());
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    const QStringList lines = output.lines();
    ASSERT_EQ(lines.size(), 8 * 200);
    const QRegularExpression whole(QStringLiteral("^📄 Store\\.source 👉 load\\(\\) ➡ 12 💡 \\d-\\d+-x{300}$"));
    // The assert stops at the first broken line and prints its first 80 characters.
    for (const QString& line : lines)
        ASSERT_TRUE(whole.match(line).hasMatch()) << line.left(80).toStdString();
}
