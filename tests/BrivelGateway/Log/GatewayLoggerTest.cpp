/*
 * Exercises GatewayLogger in two ways. First, its static helpers: the message line built from an
 * event, the system-log entry and priority, the SHA-256 hex of trimmed text and of file paths, and
 * file sizes read from disk. Second, its asynchronous path: log() returns at once, and a
 * background writer passes each event to a system-log callback and then to the file sink. The
 * logger drains its queue when destroyed. The event() helper fills the required fields with fixed
 * values, so expected lines can be written as literals.
 */
#include "BrivelGateway/Log/GatewayLogger.h"

#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <syslog.h>
#include <thread>
#include <vector>

namespace {

GatewayLogEvent event(const QString& id = QStringLiteral("E1"))
{
    GatewayLogEvent made;
    made.eventId = id;
    made.timestamp = QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9), QTimeZone::utc());
    made.level = GatewayLogLevel::info;
    made.category = GatewayLogCategory::uploadQueue;
    made.action = GatewayLogAction::uploadRunRequested;
    made.outcome = GatewayLogOutcome::queued;
    return made;
}

class GatewayLoggerTest : public ::testing::Test {
protected:
    TestHome home;
    QString folder = home.filePath(QStringLiteral("Logs"));

    // The lines of every log file, oldest file first.
    QList<QByteArray> fileLines() const
    {
        QList<QByteArray> lines;
        for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
            QFile file(folder + QLatin1Char('/') + name);
            if (file.open(QIODevice::ReadOnly))
                lines += file.readAll().split('\n');
        }
        // Splitting text that ends in a line feed leaves an empty last piece; removing empties
        // keeps one entry per event.
        lines.removeAll(QByteArray());
        return lines;
    }
    std::unique_ptr<GatewayLogFileSink> sink() const
    {
        // Each call makes a new sink with the default size limit in the fixture's folder; the
        // logger takes ownership of it.
        return std::make_unique<GatewayLogFileSink>(GatewayLogFileSink::defaultMaxFileSizeBytes, folder);
    }
};

} // namespace

TEST_F(GatewayLoggerTest, TheMessageLineHoldsThePresentFieldsInAFixedOrder)
{
    GatewayLogEvent correlated = event();
    correlated.correlationId = QStringLiteral("RUN-1");
    correlated.attempt = 3;

    GatewayLogEvent detailed = event();
    // QMap orders its keys, so "b" given first still prints as details={a=1,b=2}.
    detailed.details =
        QMap<QString, QString>{{QStringLiteral("b"), QStringLiteral("2")}, {QStringLiteral("a"), QStringLiteral("1")}};

    GatewayLogEvent emptyDetails = event();
    emptyDetails.details = QMap<QString, QString>();

    GatewayLogEvent full = event();
    full.correlationId = QStringLiteral("RUN-1");
    full.assocHash = QStringLiteral("aa");
    full.fileHash = QStringLiteral("ff");
    full.fileSizeBytes = 1024;
    full.attempt = 1;
    full.details = QMap<QString, QString>{{QStringLiteral("reason"), QStringLiteral("app_launch")}};
    // The error prints as domain, code and message inside braces; the message text is printed as
    // given, even with its own '='.
    full.error = GatewayLogError{QStringLiteral("std.generic"), 28, QStringLiteral("redacted_message_hash=unknown")};

    const struct {
        const char* name;
        GatewayLogEvent event;
        QString line;
    } cases[] = {
        {"required fields", event(), QStringLiteral("action=upload_run_requested outcome=queued eventId=E1")},
        {"correlation and attempt", correlated,
         QStringLiteral("action=upload_run_requested outcome=queued eventId=E1 correlationId=RUN-1 attempt=3")},
        {"details sorted by key", detailed,
         QStringLiteral("action=upload_run_requested outcome=queued eventId=E1 details={a=1,b=2}")},
        {"empty details", emptyDetails, QStringLiteral("action=upload_run_requested outcome=queued eventId=E1")},
        {"every field", full,
         QStringLiteral("action=upload_run_requested outcome=queued eventId=E1 correlationId=RUN-1 assocHash=aa "
                        "fileHash=ff fileSizeBytes=1024 attempt=1 details={reason=app_launch} "
                        "error={domain=std.generic,code=28,message=redacted_message_hash=unknown}")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GatewayLogger::messageLine(c.event), c.line);
    }
}

TEST_F(GatewayLoggerTest, SystemLogEntriesNameTheCategoryAndCannotBeSplit)
{
    // Line feed, carriage return and escape in a detail value become \x0a, \x0d and \x1b. The
    // entry therefore stays on one line and cannot pose as a second entry. The "%s%n" text is kept
    // verbatim.
    GatewayLogEvent forged = event();
    forged.category = GatewayLogCategory::updater;
    forged.details =
        QMap<QString, QString>{{QStringLiteral("version"), QStringLiteral("1.0\nfake entry\r\x1b[31m %s%n")}};
    EXPECT_EQ(GatewayLogger::systemLogEntry(forged),
              QByteArray("[updater] action=upload_run_requested outcome=queued eventId=E1 "
                         "details={version=1.0\\x0afake entry\\x0d\\x1b[31m %s%n}"));

    const struct {
        GatewayLogLevel level;
        int priority;
    } priorities[] = {
        {GatewayLogLevel::debug, LOG_DEBUG},
        {GatewayLogLevel::info, LOG_INFO},
        {GatewayLogLevel::warning, LOG_ERR},
        {GatewayLogLevel::error, LOG_ERR},
    };
    for (const auto& p : priorities) {
        SCOPED_TRACE(p.level.rawValue().toStdString());
        EXPECT_EQ(GatewayLogger::systemLogPriority(p.level), p.priority);
    }
}

TEST_F(GatewayLoggerTest, HashesAreOfTheTrimmedTextAndAbsentForBlankText)
{
    // The well-known SHA-256 digest of "abc"; surrounding spaces and a line feed must not change
    // it.
    const QString abc = QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(GatewayLogger::sha256Hex(QStringLiteral("abc")), abc);
    EXPECT_EQ(GatewayLogger::sha256Hex(QStringLiteral("  abc\n")), abc);
    const std::optional<QString> accented = GatewayLogger::sha256Hex(QStringLiteral("\u00e9"));
    ASSERT_TRUE(accented);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(*accented).hasMatch());
    // Leading and trailing whitespace of any kind is trimmed before hashing, so this matches the
    // bare "é".
    EXPECT_EQ(GatewayLogger::sha256Hex(QStringLiteral("\r\n \u00e9\t")), accented);
    // Absent, empty and whitespace-only input all give no hash instead of the hash of an empty
    // string.
    for (const std::optional<QString>& blank : {std::optional<QString>(), std::optional<QString>(QString()),
                                               std::optional<QString>(QStringLiteral(" \t\n"))})
        EXPECT_EQ(GatewayLogger::sha256Hex(blank), std::nullopt);
}

TEST_F(GatewayLoggerTest, FileHashesAgreeForSpellingsOfOnePathAndSizesComeFromTheDisk)
{
    const QString path = home.filePath(QStringLiteral("in/CT1.dcm"));
    QDir().mkpath(home.filePath(QStringLiteral("in")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1234, 'd'));
    file.close();

    const std::optional<QString> hash = GatewayLogger::fileHash(path);
    ASSERT_TRUE(hash);
    // The hash is of the path text, not of the file's bytes.
    EXPECT_EQ(hash, GatewayLogger::sha256Hex(path));
    // "x" does not exist, yet the spelling still hashes the same, so "." and ".." are resolved in
    // the text. The doubled slash below is collapsed too.
    EXPECT_EQ(GatewayLogger::fileHash(home.filePath(QStringLiteral("in/./x/../CT1.dcm"))), hash);
    EXPECT_EQ(GatewayLogger::fileHash(home.path() + QStringLiteral("//in/CT1.dcm")), hash);
    EXPECT_EQ(GatewayLogger::fileHash(std::nullopt), std::nullopt);

    EXPECT_EQ(GatewayLogger::fileSizeBytes(path), 1234);
    EXPECT_EQ(GatewayLogger::fileSizeBytes(home.filePath(QStringLiteral("in/gone.dcm"))), std::nullopt);
    // A folder has no file size, just as a missing file has none.
    EXPECT_EQ(GatewayLogger::fileSizeBytes(home.filePath(QStringLiteral("in"))), std::nullopt);
    EXPECT_EQ(GatewayLogger::fileSizeBytes(std::nullopt), std::nullopt);
}

TEST_F(GatewayLoggerTest, LoggingReturnsAtOnceAndWritesTheSystemLogBeforeTheFile)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::mutex mutex;
    QList<QByteArray> entries;
    QList<qsizetype> fileLinesBefore;
    {
        GatewayLogger logger(sink(), [&](int, const QByteArray& entry) {
            // Holds the writer thread on the first event until release. The 30-second cap keeps a
            // broken test from hanging.
            released.wait_for(std::chrono::seconds(30));
            std::lock_guard lock(mutex);
            // Counts the file lines already written when each entry reaches the system log. The
            // expected 0, 1, 2 shows that each event goes to the system log before its own line
            // goes to the file.
            fileLinesBefore << fileLines().size();
            entries << entry;
        });
        for (int i = 1; i <= 3; ++i)
            logger.log(event(QStringLiteral("E%1").arg(i)));
        // The writer is still blocked on E1, so a non-empty file would mean log() waited for the
        // write.
        EXPECT_TRUE(fileLines().isEmpty());   // all three calls returned while the writer waits
        release.set_value();
    }   // the logger writes what it still holds before it goes

    const QList<QByteArray> lines = fileLines();
    ASSERT_EQ(lines.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(GatewayLogEvent::fromJsonLine(lines[i]).eventId, QStringLiteral("E%1").arg(i + 1));
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[1], QByteArray("[uploadQueue] action=upload_run_requested outcome=queued eventId=E2"));
    EXPECT_EQ(fileLinesBefore, (QList<qsizetype>{0, 1, 2}));
}

TEST_F(GatewayLoggerTest, EventsFromManyThreadsAreAllWrittenInTheirOrder)
{
    std::atomic<int> mirrored = 0;
    constexpr int threads = 4;
    constexpr int perThread = 250;
    {
        // Four threads log 250 events each concurrently; the callback only counts calls, so it
        // never blocks the writer.
        GatewayLogger logger(sink(), [&mirrored](int, const QByteArray&) { ++mirrored; });
        std::vector<std::thread> producers;
        for (int t = 0; t < threads; ++t) {
            producers.emplace_back([&logger, t] {
                for (int i = 0; i < perThread; ++i)
                    logger.log(event(QStringLiteral("T%1-%2").arg(t).arg(i)));
            });
        }
        for (std::thread& producer : producers)
            producer.join();
    }
    EXPECT_EQ(mirrored, threads * perThread);
    const QList<QByteArray> lines = fileLines();
    ASSERT_EQ(lines.size(), threads * perThread);
    QList<int> next(threads, 0);
    for (const QByteArray& line : lines) {
        // Ids look like "T<thread>-<index>": mid(1) drops the 'T', and the split gives the thread
        // and its index.
        const QStringList id = GatewayLogEvent::fromJsonLine(line).eventId.mid(1).split(u'-');
        const int t = id[0].toInt();
        // Threads may interleave, but each thread's indices must appear as 0, 1, 2 … with none
        // missing.
        EXPECT_EQ(id[1].toInt(), next[t]++);
    }
}
