/*
 * Exercises the sink that appends each log event as one JSON line plus a line feed to time-named
 * files in a log folder, starting new files and pruning old ones. The fixture gives each test its
 * own TestHome with a log folder path under it that does not exist yet. Its helpers build an event
 * whose line has an exact byte size, list the folder's files in name order, read a file, read
 * permission bits and pad a file with filler bytes. Tests cover the first file's name, contents
 * and modes, rollover at the size limit, a removed or oversized file, pruning by count and total
 * bytes, a write cut short and a folder that cannot be made.
 */
#include "BrivelGateway/Log/GatewayLogFileSink.h"

#include "BrivelGateway/Dashboard/GatewayLogReader.h"

#include "tests/support/TestHome.h"
#include "tests/support/WithFileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class GatewayLogFileSinkTest : public ::testing::Test {
protected:
    TestHome home;
    QString folder = home.filePath(QStringLiteral("data/BrivelGateway/Logs"));

    // An event whose line, with its line feed, is exactly size bytes long.
    static GatewayLogEvent eventOfLineSize(qsizetype size, int number = 0)
    {
        GatewayLogEvent event;
        event.eventId = QStringLiteral("E%1").arg(number, 4, 10, QLatin1Char('0'));
        event.timestamp = QDateTime::currentDateTimeUtc();
        event.details = QMap<QString, QString>{{QStringLiteral("pad"), QString()}};
        // The line is measured with an empty pad value; the +1 counts the line feed. For size 200
        // and a bare line of 150 bytes, 50 'x' characters are added, and each adds one byte
        // because 'x' needs no JSON escaping.
        const qsizetype bare = event.toJsonLine().size() + 1;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void.
        EXPECT_GE(size, bare) << "a line cannot be that short";
        event.details->insert(QStringLiteral("pad"), QString(size - bare, QLatin1Char('x')));
        return event;
    }
    QStringList logFiles() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }
    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    static mode_t permissions(const QString& path)
    {
        struct stat status {};
        ::stat(QFile::encodeName(path).constData(), &status);
        return status.st_mode & 0777;
    }
    static void grow(const QString& path, qsizetype toSize)
    {
        QFile file(path);
        // An ASSERT here leaves only this helper; the failure is still recorded for the test.
        ASSERT_TRUE(file.open(QIODevice::Append));
        // Appends just enough '#' bytes to bring the file to toSize, so on a new file it writes
        // exactly toSize bytes.
        file.write(QByteArray(toSize - file.size(), '#'));
    }
};

} // namespace

TEST_F(GatewayLogFileSinkTest, TheFirstEventMakesAPrivateFileNamedByTimeWithOneLine)
{
    // The file name has whole-second resolution, so the window is widened by a second on each
    // side.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    GatewayLogFileSink sink(GatewayLogFileSink::defaultMaxFileSizeBytes, folder);
    EXPECT_TRUE(logFiles().isEmpty());
    const GatewayLogEvent event = eventOfLineSize(200);
    sink.write(event);
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);

    const QStringList files = logFiles();
    ASSERT_EQ(files.size(), 1);
    const QRegularExpressionMatch name =
        QRegularExpression(QStringLiteral("^gateway-transfer-(\\d{8}-\\d{6})-[0-9A-F]{8}\\.jsonl$")).match(files[0]);
    ASSERT_TRUE(name.hasMatch()) << files[0].toStdString();
    QDateTime created = QDateTime::fromString(name.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
    // The name's time is parsed without a zone and is then read as UTC, matching the UTC bounds
    // above.
    created.setTimeZone(QTimeZone::utc());
    EXPECT_TRUE(created >= before && created <= after);

    const QString path = folder + QLatin1Char('/') + files[0];
    EXPECT_EQ(contents(path), event.toJsonLine() + '\n');
    EXPECT_EQ(permissions(path), 0600u);
    EXPECT_EQ(permissions(folder), 0700u);
    EXPECT_EQ(permissions(QFileInfo(folder).path()), 0700u);   // created by the sink as well
}

TEST_F(GatewayLogFileSinkTest, ANewFileStartsWhenTheLineWouldReachTheLimit)
{
    // The first file gets a 200-byte line and is then padded to limit - 300 bytes. A 299-byte line
    // brings it to limit - 1 and stays; a 300-byte line would make it exactly limit, so the sink
    // starts a new file.
    const quint64 limit = GatewayLogFileSink::defaultMaxFileSizeBytes;
    const struct {
        const char* name;
        qsizetype lineSize;
        bool newFile;
    } cases[] = {
        {"a line that fits below the limit", 299, false},
        {"a line that would reach it exactly", 300, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no folder and a fresh sink, so file counts do not carry over.
        QDir(folder).removeRecursively();
        GatewayLogFileSink sink(limit, folder);
        sink.write(eventOfLineSize(200));
        const QString first = *sink.activeLogFile();
        grow(first, qsizetype(limit) - 300);

        // One event: another made later may carry a later time stamp.
        const GatewayLogEvent line = eventOfLineSize(c.lineSize, 1);
        sink.write(line);
        EXPECT_EQ(logFiles().size(), c.newFile ? 2 : 1);
        EXPECT_EQ(*sink.activeLogFile() != first, c.newFile);
        // A rolled-over first file keeps its padded size; otherwise it has grown by the whole
        // line.
        EXPECT_EQ(QFileInfo(first).size(), qint64(limit) - 300 + (c.newFile ? 0 : c.lineSize));
        EXPECT_TRUE(contents(*sink.activeLogFile()).endsWith(line.toJsonLine() + '\n'));
    }
}

TEST_F(GatewayLogFileSinkTest, ARemovedActiveFileIsFollowedByANewOne)
{
    GatewayLogFileSink sink(GatewayLogFileSink::defaultMaxFileSizeBytes, folder);
    sink.write(eventOfLineSize(200));
    const QString first = *sink.activeLogFile();
    // The sink has to notice that its active file is gone and open another, rather than writing
    // into the removed file.
    ASSERT_TRUE(QFile::remove(first));
    const GatewayLogEvent second = eventOfLineSize(200, 2);
    sink.write(second);
    ASSERT_EQ(logFiles().size(), 1);
    EXPECT_NE(*sink.activeLogFile(), first);
    EXPECT_EQ(contents(*sink.activeLogFile()), second.toJsonLine() + '\n');
}

TEST_F(GatewayLogFileSinkTest, ALineLongerThanTheLimitGetsAFileOfItsOwn)
{
    GatewayLogFileSink sink(500, folder);
    const GatewayLogEvent big = eventOfLineSize(600);
    // Both files can carry the same second in their names, so their order by name is not fixed;
    // the bodies are sorted before they are compared.
    sink.write(big);   // the first file is made, then left empty for the line's own
    QStringList files = logFiles();
    ASSERT_EQ(files.size(), 2);
    QList<QByteArray> bodies{contents(folder + QLatin1Char('/') + files[0]),
                             contents(folder + QLatin1Char('/') + files[1])};
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies, (QList<QByteArray>{QByteArray(), big.toJsonLine() + '\n'}));

    // The active file already holds 600 bytes, more than the 500 limit, so even a 200-byte line
    // starts a third file.
    sink.write(eventOfLineSize(200, 1));
    EXPECT_EQ(logFiles().size(), 3);
    EXPECT_EQ(QFileInfo(*sink.activeLogFile()).size(), 200);
}

TEST_F(GatewayLogFileSinkTest, TheOldestFilesGoBeyondTheCountOrTotalSize)
{
    QDir().mkpath(folder);
    // Names dated long before now sort ahead of any file the sink makes, so they count as the
    // oldest. notes.txt does not follow the naming pattern and must be left alone by pruning.
    const QStringList old{
        QStringLiteral("gateway-transfer-20200101-000000-AAAAAAAA.jsonl"),
        QStringLiteral("gateway-transfer-20200102-000000-BBBBBBBB.jsonl"),
        QStringLiteral("gateway-transfer-20200103-000000-CCCCCCCC.jsonl"),
    };
    for (const QString& name : old)
        grow(folder + QLatin1Char('/') + name, 1000);
    const QString notOurs = folder + QStringLiteral("/notes.txt");
    grow(notOurs, 5000);

    {
        // Three files at most: the new one and the two newest of before.
        GatewayLogFileSink sink(GatewayLogFileSink::defaultMaxFileSizeBytes, folder, 3, 1'000'000);
        sink.write(eventOfLineSize(200));
        const QStringList files = logFiles();
        EXPECT_EQ(files.size(), 4);
        EXPECT_FALSE(files.contains(old[0]));
        EXPECT_TRUE(files.contains(old[1]) && files.contains(old[2]));
        EXPECT_TRUE(files.contains(QStringLiteral("notes.txt")));
    }
    {
        // 2,000 bytes at most: one more old file goes; the file being written never does.
        GatewayLogFileSink sink(GatewayLogFileSink::defaultMaxFileSizeBytes, folder, 30, 2'000);
        sink.write(eventOfLineSize(200));
        const QStringList files = logFiles();
        EXPECT_FALSE(files.contains(old[1]));
        EXPECT_TRUE(files.contains(old[2]));
        EXPECT_TRUE(files.contains(QFileInfo(*sink.activeLogFile()).fileName()));
    }
    {
        // With a 500 limit, each 300-byte line after the first finds 300 bytes already in the file
        // and reaches 600, so every write starts a new file. Only two log files may stay.
        GatewayLogFileSink sink(500, folder, 2, 1'000'000);
        GatewayLogEvent last;
        for (int i = 0; i < 6; ++i)
            sink.write(last = eventOfLineSize(300, i));
        EXPECT_EQ(logFiles().size(), 3);   // two log files and the notes
        EXPECT_EQ(contents(*sink.activeLogFile()), last.toJsonLine() + '\n');
    }
}

TEST_F(GatewayLogFileSinkTest, AWriteCutShortLosesOnlyItsOwnEvent)
{
    // The cut event names a patient folder in a script of two-byte characters.
    GatewayLogEvent cut = eventOfLineSize(200, 1);
    cut.details->insert(QStringLiteral("folder"), QStringLiteral("Müller Ærø"));
    const QByteArray cutLine = cut.toJsonLine() + '\n';
    // Offset of the first lead byte of a two-byte UTF-8 character. Letting one byte past it fit
    // cuts the line inside that character.
    const qsizetype firstTwoByte = cutLine.indexOf("\xC3");
    ASSERT_GT(firstTwoByte, 0);
    const struct {
        const char* name;
        qsizetype bytesThatFit;   // of the cut event's line
    } cases[] = {
        {"inside a two-byte character", firstTwoByte + 1},
        {"before the line feed", cutLine.size() - 1},
        {"before the first byte", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        GatewayLogFileSink sink(GatewayLogFileSink::defaultMaxFileSizeBytes, folder);
        const GatewayLogEvent before = eventOfLineSize(200, 0);
        sink.write(before);
        const QString file = *sink.activeLogFile();
        // Only bytesThatFit bytes of the cut line can reach the file during this write. The
        // expected contents below require that none of its partial bytes remain and that the next
        // write still lands in the same file.
        withFileSizeLimit(rlim_t(QFileInfo(file).size() + c.bytesThatFit), [&] { sink.write(cut); });
        const GatewayLogEvent after = eventOfLineSize(200, 2);
        sink.write(after);

        EXPECT_EQ(contents(file), before.toJsonLine() + '\n' + after.toJsonLine() + '\n');
        QStringList shown;
        // The dashboard reader must also see just the two whole events, with no row from a cut
        // fragment.
        for (const GatewayLogRow& row : GatewayLogReader::readRows(folder))
            shown << row.event.eventId;
        shown.sort();
        EXPECT_EQ(shown, (QStringList{before.eventId, after.eventId}));
    }
}

TEST_F(GatewayLogFileSinkTest, AFolderThatCannotBeMadeDropsEventsQuietly)
{
    const QString blocker = home.filePath(QStringLiteral("blocker"));
    // A regular file sits where the log folder's parent should be, so the folder cannot be
    // created; both writes must simply return.
    grow(blocker, 1);
    GatewayLogFileSink sink(GatewayLogFileSink::defaultMaxFileSizeBytes, blocker + QStringLiteral("/Logs"));
    sink.write(eventOfLineSize(200));
    sink.write(eventOfLineSize(200, 1));
    EXPECT_TRUE(QFileInfo(blocker).isFile());
}

TEST_F(GatewayLogFileSinkTest, TheDefaultFolderIsInTheUsersDataFolder)
{
    EXPECT_EQ(GatewayLogFileSink::defaultLogDirectory(),
              home.filePath(QStringLiteral(".local/share/BrivelGateway/Logs")));
    // Asking for the default path must not create the folder.
    EXPECT_FALSE(QFileInfo::exists(GatewayLogFileSink::defaultLogDirectory()));
}
