/*
 * Tests the action log: each line carries a UTC stamp, the call site's file name, function and
 * line, and the message. The history is kept in a UserDefaults file under a test home, trimmed to
 * the last hundred lines, reloaded when a new log is built on fresh defaults, and emptied by
 * clearing. The fixture hands the log a clock that returns `now`, so every stamp is fixed. The log
 * must always be destroyed before the defaults it was built on are replaced.
 */
#include "KorUtils/ActionLog.h"

#include "tests/support/TestHome.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class ActionLogTest : public ::testing::Test {
protected:
    // Declared first because members are initialized in declaration order, and `file` and
    // `defaults` below need the home to exist.
    TestHome home;
    QString file = home.filePath(QStringLiteral("defaults/user-defaults.json"));
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(file);
    // 14:30:05 in UTC, seen from a zone two hours east: the stamp must still say 14:30:05Z.
    QDateTime now = QDateTime(QDate(2024, 3, 15), QTime(16, 30, 5), QTimeZone(7200));
    // The clock lambda reads `now` at each call, so a test can move the time by assigning to
    // `now`.
    std::unique_ptr<ActionLog> log = std::make_unique<ActionLog>(*defaults, [this] { return now; });

    void restart()
    {
        // The log goes before the defaults it was given are replaced. The new defaults then reread
        // the file, so the new log sees only what was stored.
        log.reset();
        defaults = std::make_unique<UserDefaults>(file);
        log = std::make_unique<ActionLog>(*defaults, [this] { return now; });
    }
};

} // namespace

TEST_F(ActionLogTest, LinesCarryAUtcStampThePlaceAndTheMessage)
{
    // Only the last part of the path, "Viewer.swift", appears in the line, followed by the
    // function and the line number.
    const LogSite site(QStringLiteral("openStudy()"), QStringLiteral("/src/App/Viewer.swift"), 42);
    log->addMessage(QStringLiteral("opened"), site);
    // Data items are joined with "; ", and a null QVariant contributes nothing: {1, null, "x"}
    // gives "1; x". A list holding only a null leaves the message empty after "| ".
    log->addData({1, QVariant(), QStringLiteral("x")}, site);
    log->addData({QVariant()}, site);
    EXPECT_EQ(log->lines(), (QStringList{
                                QStringLiteral("2024-03-15 14:30:05Z | Viewer.swift -> openStudy() -> 42 | opened"),
                                QStringLiteral("2024-03-15 14:30:05Z | Viewer.swift -> openStudy() -> 42 | 1; x"),
                                QStringLiteral("2024-03-15 14:30:05Z | Viewer.swift -> openStudy() -> 42 | "),
                            }));
}

TEST_F(ActionLogTest, KeepsTheLastHundredLinesAcrossRestartsUntilCleared)
{
    // Messages 0 to 149 are added; only the last hundred survive, so the first kept is 150 - 100 =
    // 50 and the last is 149.
    for (int i = 0; i < 150; ++i)
        log->addMessage(QString::number(i), LogSite(QStringLiteral("f"), QStringLiteral("f.cpp"), 1));
    restart();
    const QStringList lines = log->lines();
    ASSERT_EQ(lines.size(), 100);
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral(" | 50")));
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" | 149")));
    // getLog is the same lines joined by newlines.
    EXPECT_EQ(log->getLog(), lines.join(QLatin1Char('\n')));

    // The clearing is stored too, so the log built by the restart loads nothing.
    log->clearLog();
    restart();
    EXPECT_TRUE(log->lines().isEmpty());
    EXPECT_EQ(log->getLog(), QString());
}

TEST_F(ActionLogTest, LinesAddedFromManyThreadsAtOnceAreAllKept)
{
    std::vector<std::thread> threads;
    // Four threads adding twenty lines each make 80, below the hundred-line cap. A count under 80
    // can only come from lines lost in concurrent adds.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < 20; ++i)
                log->addMessage(QStringLiteral("%1-%2").arg(t).arg(i), LogSite());
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(log->lines().size(), 80);
}

TEST_F(ActionLogTest, AStoredValueThatIsNotAListOfTextsGivesAnEmptyHistory)
{
    // The old log is dropped before the key is overwritten, and the new log reads the stored value
    // when it is built.
    log.reset();
    // Valid JSON, but an object rather than a list of texts.
    ASSERT_TRUE(defaults->set(ActionLog::defaultsKey, QByteArray("{\"not\": \"a list\"}")));
    log = std::make_unique<ActionLog>(*defaults, [this] { return now; });
    EXPECT_TRUE(log->lines().isEmpty());
}
