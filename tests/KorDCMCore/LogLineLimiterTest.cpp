#include "KorDCMCore/LogLineLimiter.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString rateNote = QStringLiteral("More than %1 lines in a second: the rest of this second is suppressed");

// A limiter on a clock the test moves.
class LogLineLimiterTest : public ::testing::Test {
protected:
    LogLineLimiter limiterWith(LogLineLimiter::Limits limits)
    {
        return LogLineLimiter(limits, [this] { return now; });
    }
    // Offers count lines and returns everything written for them.
    static QStringList offer(LogLineLimiter& limiter, int count)
    {
        QStringList written;
        for (int n = 0; n < count; ++n)
            written << limiter.admit(QStringLiteral("line %1").arg(n));
        return written;
    }

    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
};

} // namespace

TEST_F(LogLineLimiterTest, ABurstIsCutAtTheRateAndTheNextSecondSaysHowManyWereHeldBack)
{
    LogLineLimiter limiter = limiterWith({.linesPerSecond = 3, .linesPerProcess = 100, .longestLine = 100});
    EXPECT_EQ(offer(limiter, 10), (QStringList{"line 0", "line 1", "line 2", rateNote.arg(3)}));
    now += 999ms;
    EXPECT_TRUE(offer(limiter, 1).isEmpty());
    now += 1ms;
    EXPECT_EQ(limiter.admit(QStringLiteral("after")), (QStringList{"Suppressed lines: 8", "after"}));
    EXPECT_EQ(limiter.admit(QStringLiteral("quiet again")), QStringList{"quiet again"});   // the count came once
}

TEST_F(LogLineLimiterTest, TheProcessBudgetEndsWithOneNoteAndNothingAfterIt)
{
    LogLineLimiter limiter = limiterWith({.linesPerSecond = 2, .linesPerProcess = 5, .longestLine = 100});
    QStringList written;
    for (int second = 0; second < 100; ++second) {
        written << offer(limiter, 3);
        now += 1s;
    }
    // Two lines and the note of the first second, the count at the next, then the last slot goes to
    // the closing note.
    EXPECT_EQ(written, (QStringList{"line 0", "line 1", rateNote.arg(2), "Suppressed lines: 1",
                                    "The limit of 5 lines is reached: later lines are suppressed"}));
}

TEST_F(LogLineLimiterTest, ALongLineIsCut)
{
    LogLineLimiter limiter = limiterWith({.linesPerSecond = 2, .linesPerProcess = 5, .longestLine = 4});
    EXPECT_EQ(limiter.admit(QStringLiteral("abcdefgh")), QStringList{"abcd [cut]"});
    EXPECT_EQ(limiter.admit(QStringLiteral("abcd")), QStringList{"abcd"});
}
