/*
 * Tests the log reader and the log viewer's model against a temporary log folder set up by
 * GatewayLogsFixture. GatewayLogReader::readRows lists the folder's log files, parses each line
 * into a row and orders the rows newest first; limits, segment sizes and damaged input are
 * exercised here. GatewayLogsViewModel::filtered narrows rows by level, category and search text.
 * The model keeps its filters in UserDefaults, runs one asynchronous load at a time, refreshes on
 * a timer, and clears or reveals the folder through the options that the fixture injects. Tests
 * that look at a load while it is under way hold the fixture's reads first and release them before
 * ending.
 */
#include "BrivelGateway/Dashboard/GatewayLogsViewModel.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/Eventually.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Level = GatewayLogsViewModel::LevelFilter;
using Category = GatewayLogsViewModel::CategoryFilter;

#include "tests/BrivelGateway/Dashboard/GatewayLogsFixture.h"

namespace {

using GatewayLogsTest = GatewayLogsFixture;

// Rows are ordered by event timestamp, newest first. Equal timestamps fall back to the file's
// modification time (newer file first), then to the position in the file (later line first). A1,
// A2 and B1 share noon, so B1 comes before A2 because its file is newer, and A2 comes before A1
// because its line is later.
TEST_F(GatewayLogsTest, RowsComeNewestFirstAndTiesKeepNewerFileAndLaterLineFirst)
{
    const QString older = writeWithLogger({event("A1", noon), event("A2", noon)}, noon.addSecs(60));
    const QString newer = writeWithLogger({event("B1", noon), event("B2", noon.addSecs(1))}, noon.addSecs(120));

    const QList<GatewayLogRow> rows = GatewayLogReader::readRows(logDir);

    EXPECT_EQ(eventIds(rows), (QStringList{"B2", "B1", "A2", "A1"}));
    ASSERT_EQ(rows.size(), 4);
    // A row's id joins the event id and the source file name with a hyphen.
    EXPECT_EQ(rows[0].id, "B2-" + newer);
    EXPECT_EQ(rows[0].sourceFile, newer);
    EXPECT_EQ(rows[3].sourceFile, older);
    // rawLine holds the line exactly as written, without its line ending, so it equals toJsonLine.
    EXPECT_EQ(rows[0].rawLine, event("B2", noon.addSecs(1)).toJsonLine());
    EXPECT_EQ(rows[0].event, event("B2", noon.addSecs(1)));
}

TEST_F(GatewayLogsTest, ARowsRawLineChangesAloneWhenChanged)
{
    writeWithLogger({event("A1", noon), event("A2", noon.addSecs(1))}, noon.addSecs(60));
    QList<GatewayLogRow> rows = GatewayLogReader::readRows(logDir);
    ASSERT_EQ(rows.size(), 2);
    const QByteArray newerLine = event("A2", noon.addSecs(1)).toJsonLine();
    const QByteArray olderLine = event("A1", noon).toJsonLine();

    // One row is appended to and the other is written in place. Each must change alone, with
    // neither edit showing through the other row.
    rows[1].rawLine.append("tail");   // the older line, which the newer one follows in the file
    rows[0].rawLine[0] = 'x';
    EXPECT_EQ(rows[1].rawLine, olderLine + "tail");
    EXPECT_EQ(rows[0].rawLine, "x" + newerLine.mid(1));

    // The last row holding the file's text changes it alone too.
    QList<GatewayLogRow> single = GatewayLogReader::readRows(logDir);
    // This copy outlives the list it came from. Appending to it after the list is cleared gives
    // the original line plus the tail.
    QByteArray line = single[1].rawLine;
    single.clear();
    line.append("tail");
    EXPECT_EQ(line, olderLine + "tail");
}

TEST_F(GatewayLogsTest, DamagedLinesAreSkippedAndTheRestRead)
{
    // A line may end with LF, CR LF or a lone CR, and blank lines are ignored. BIG ends with a
    // lone CR and holds two million characters, yet it is still read between the damaged lines.
    const QByteArray good = event("GOOD", noon).toJsonLine();
    GatewayLogEvent bigEvent = event("BIG", noon.addSecs(-1));
    bigEvent.details = QMap<QString, QString>{{"note", QString(2'000'000, 'x')}};
    struct Case {
        const char* name;
        QByteArray line;
    };
    // Each of these lines is rejected and skipped on its own, including one of three million bytes
    // of garbage. The lines around them still give rows.
    const Case damaged[] = {
        {"fractional seconds", QByteArray(good).replace("12:00:00Z", "12:00:00.500Z")},
        {"missing level", QByteArray(good).replace("\"level\":\"info\",", "")},
        {"level outside the four", QByteArray(good).replace("\"level\":\"info\"", "\"level\":\"fatal\"")},
        {"not JSON", "{\"eventId\": "},
        {"an unknown escape", QByteArray(good).replace("\"info\"", "\"info\",\"note\":\"\\q\"")},
        {"only spaces", "    "},
        {"huge garbage", QByteArray(3'000'000, '{')},
    };
    QByteArray text = good + "\r\n\n\n" + bigEvent.toJsonLine() + "\r";
    for (const Case& each : damaged)
        text += each.line + "\n";
    writeRaw("gateway-transfer-damaged.jsonl", text);

    const QList<GatewayLogRow> rows = GatewayLogReader::readRows(logDir);

    EXPECT_EQ(eventIds(rows), (QStringList{"GOOD", "BIG"}));
    // Each damaged line must fail fromJsonLine by itself, so no case depends on its neighbours to
    // be rejected.
    for (const Case& each : damaged)
        EXPECT_THROW(GatewayLogEvent::fromJsonLine(each.line), std::exception) << each.name;
}

TEST_F(GatewayLogsTest, OnlyReadableLowerCaseVisibleLogFilesAreRead)
{
    // Of these six files only the logger's gives a row. Only visible files ending in lower-case
    // .jsonl are read, and a file with invalid UTF-8 anywhere is dropped whole, even its valid
    // first line.
    writeWithLogger({event("READ", noon)}, noon);
    writeRaw("not-utf8.jsonl", event("BADUTF8", noon).toJsonLine() + "\n\xff\xfe\n");
    writeRaw("empty.jsonl", "");
    writeRaw("capitals.JSONL", event("CAPS", noon).toJsonLine() + "\n");
    writeRaw(".hidden.jsonl", event("HIDDEN", noon).toJsonLine() + "\n");
    writeRaw("notes.txt", event("TEXT", noon).toJsonLine() + "\n");

    EXPECT_EQ(eventIds(GatewayLogReader::readRows(logDir)), QStringList{"READ"});
}

TEST_F(GatewayLogsTest, AFileWithAnyIllFormedUtf8IsSkippedWholeAndWellFormedTextIsRead)
{
    GatewayLogEvent wide = event("WIDE", noon);
    // Characters of two, three and four bytes in UTF-8 are well formed and must be read.
    wide.details = QMap<QString, QString>{{"note", QStringLiteral("caf\u00e9 \u4e2d \U0001F600")}};
    writeRaw("well-formed.jsonl", wide.toJsonLine() + "\n");
    const struct {
        const char* name;
        QByteArray bytes;
    } illFormed[] = {
        {"overlong slash", "\xC0\xAF"},
        {"overlong three bytes", "\xE0\x80\xAF"},
        {"surrogate", "\xED\xA0\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"},
        {"cut short", "\xE4\xB8"},
        {"stray continuation", "\x80"},
    };
    // Each file is named after its case, with spaces made hyphens, for example
    // bad-cut-short.jsonl. Its valid event on the first line must not be read either.
    for (const auto& each : illFormed)
        writeRaw(QStringLiteral("bad-%1.jsonl").arg(QString::fromLatin1(each.name).replace(' ', '-')),
                 event(each.name, noon).toJsonLine() + "\n{\"note\": \"" + each.bytes + "\"}\n");

    EXPECT_EQ(eventIds(GatewayLogReader::readRows(logDir)), QStringList{"WIDE"});
}

TEST_F(GatewayLogsTest, EveryEventWrittenIsReadBackWhateverItsDetailsHold)
{
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"line separator", QStringLiteral("before\u2028after")},
        {"paragraph separator", QStringLiteral("before\u2029after")},
        {"next line", QStringLiteral("before\u0085after")},
        {"all three and the ASCII line ends", QStringLiteral("\u2028\u2029\u0085\n\r\v\f\r\n")},
        {"at the ends", QStringLiteral("\u2028middle\u0085")},
    };
    QList<GatewayLogEvent> written;
    for (const auto& c : cases) {
        // Each event is one second later than the one before, so later cases are newer. Prepending
        // keeps written in newest-first order, matching the rows.
        GatewayLogEvent each = event(QString::fromLatin1(c.name), noon.addSecs(written.size()));
        // The separator text goes into a detail value, a detail key, and the error's domain and
        // message.
        each.details = QMap<QString, QString>{{QStringLiteral("note"), c.text}, {c.text, QStringLiteral("as a key")}};
        each.error = GatewayLogError{c.text, 7, c.text};
        written.prepend(each);   // newest first, as read
    }
    // The list is reversed, so the logger writes oldest first.
    writeWithLogger(QList<GatewayLogEvent>(written.crbegin(), written.crend()), noon);
    for (const GatewayLogEvent& each : written) {
        const QByteArray line = each.toJsonLine();
        // The JSON writer must escape U+2028, U+2029 and U+0085, so none of them appears raw in a
        // line.
        EXPECT_FALSE(line.contains("\u2028") || line.contains("\u2029") || line.contains("\u0085"))
            << "written escaped: " << line.toStdString();
    }

    const QList<GatewayLogRow> rows = GatewayLogReader::readRows(logDir);
    ASSERT_EQ(rows.size(), written.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(written[i].eventId.toStdString());
        EXPECT_EQ(rows[i].event, written[i]);
        EXPECT_EQ(rows[i].rawLine, written[i].toJsonLine());
    }

    // As earlier versions wrote them, unescaped inside the text: still one line, still read.
    QByteArray unescaped = written[0].toJsonLine();
    // With the raw characters back in place, the reader must split lines only at LF, CR LF or CR,
    // never at these three, and must parse the same event.
    unescaped.replace("\\u2028", "\u2028").replace("\\u2029", "\u2029").replace("\\u0085", "\u0085");
    // Makes sure the replacement changed something, so the read below tests the raw characters.
    ASSERT_NE(unescaped, written[0].toJsonLine());
    // Leaves earlier.jsonl as the only file in the folder.
    QDir(logDir).removeRecursively();
    writeRaw("earlier.jsonl", unescaped + "\n");
    const QList<GatewayLogRow> earlier = GatewayLogReader::readRows(logDir);
    ASSERT_EQ(earlier.size(), 1);
    EXPECT_EQ(earlier[0].event, written[0]);
}

TEST_F(GatewayLogsTest, LinesThatAreNoEventsCostNoMemoryOnceSkipped)
{
    // A file of many short lines of junk around a few events: the rows keep only their own lines.
    QByteArray text;
    for (int i = 0; i < 200'000; ++i)
        text += "x\n";
    text += event("FIRST", noon).toJsonLine() + "\n";
    for (int i = 0; i < 200'000; ++i)
        text += "y\n";
    text += event("LAST", noon.addSecs(1)).toJsonLine() + "\n";
    writeRaw("junk.jsonl", text);

    const QList<GatewayLogRow> rows = GatewayLogReader::readRows(logDir);
    EXPECT_EQ(eventIds(rows), (QStringList{"LAST", "FIRST"}));
    // The file holds 800,000 bytes of junk lines. A capacity under 4096 shows that each row's
    // buffer fits its own line and does not keep the text around it alive.
    for (const GatewayLogRow& row : rows)
        EXPECT_LT(row.rawLine.capacity(), 4096) << "a row holds its own line, not the junk around it";
}

TEST_F(GatewayLogsTest, FilesLargerThanASegmentAreReadInSegmentsWithTheSameRows)
{
    QList<GatewayLogEvent> events;
    QByteArray text;
    for (int i = 0; i < 300; ++i) {
        GatewayLogEvent each = event(QStringLiteral("E%1").arg(i), noon.addSecs(i));
        // Details of 0 to 240 three-byte characters make the line lengths vary, so segment
        // boundaries fall in different places within lines and within characters.
        each.details = QMap<QString, QString>{{QStringLiteral("note"), QString(i % 7 * 40, QChar(0x4e2d))}};
        // Every third line ends in CR LF and the rest in LF, so line ends are mixed within the
        // file.
        text += each.toJsonLine() + (i % 3 == 0 ? "\r\n" : "\n");
        if (i == 150)
            text += QByteArray(5000, 'j') + "\n";   // junk longer than a segment
    }
    writeRaw("large.jsonl", text);

    const QList<GatewayLogRow> whole = GatewayLogReader::readRows(logDir);
    ASSERT_EQ(whole.size(), 300);
    // A segment of 1024 bytes is shorter than the 5000-byte junk line, and 4099 shifts the
    // boundaries. Whole reads and limited reads must give the same rows as the read without a
    // segment size.
    for (const qint64 segmentBytes : {qint64(1024), qint64(4099)}) {
        SCOPED_TRACE(segmentBytes);
        EXPECT_EQ(GatewayLogReader::readRows(logDir, std::nullopt, segmentBytes), whole);
        const QList<GatewayLogRow> limited = GatewayLogReader::readRows(logDir, 10, segmentBytes);
        EXPECT_EQ(limited, whole.first(10));
    }
}

TEST_F(GatewayLogsTest, RowLimitTakesTheNewestFilesLastLinesFirst)
{
    writeWithLogger({event("OLD", noon.addSecs(5))}, noon);
    writeWithLogger({event("N1", noon), event("N2", noon.addSecs(1)), event("N3", noon.addSecs(2))}, noon.addSecs(60));

    // A limit of 0 gives no rows.
    EXPECT_TRUE(GatewayLogReader::readRows(logDir, 0).isEmpty());
    EXPECT_EQ(eventIds(GatewayLogReader::readRows(logDir, 2)), (QStringList{"N3", "N2"}));
    // With 4, OLD comes first: its timestamp, five seconds past noon, is later than every N event,
    // though it sits in the older file. The limit picks lines by file age and then from the end of
    // each file, and the chosen rows are then sorted by timestamp.
    EXPECT_EQ(eventIds(GatewayLogReader::readRows(logDir, 4)), (QStringList{"OLD", "N3", "N2", "N1"}));
}

TEST_F(GatewayLogsTest, MissingFolderIsEmptyAndUnlistableFolderThrows)
{
    // A folder that does not exist reads as empty, with no error.
    EXPECT_TRUE(GatewayLogReader::readRows(logDir).isEmpty());
    QDir().mkpath(QFileInfo(logDir).path());
    // A plain file at the folder's path makes the folder impossible to list. Reading and removing
    // then both throw GatewayLogFolderError instead of returning nothing.
    QFile blocker(logDir);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(GatewayLogReader::readRows(logDir), GatewayLogFolderError);
    EXPECT_THROW(GatewayLogReader::removeLogFiles(logDir), GatewayLogFolderError);
}

TEST_F(GatewayLogsTest, FiltersByLevelCategoryAndSearchText)
{
    GatewayLogEvent withDetails = event("DET", noon, GatewayLogAction::importSucceeded, GatewayLogLevel::info,
                                        GatewayLogCategory::receive);
    withDetails.details = QMap<QString, QString>{{"trigger", "app_launch"}, {"mode", "auto"}};
    GatewayLogEvent failed = event("ERR", noon, GatewayLogAction::uploadAttemptFailed, GatewayLogLevel::error,
                                   GatewayLogCategory::send);
    failed.error = GatewayLogError{"NSURLErrorDomain", -1001, "The request timed out."};
    failed.correlationId = "run-77";
    const QList<GatewayLogRow> rows{
        {"x", event("START", noon), "a.jsonl", {}},
        {"x", withDetails, "a.jsonl", {}},
        {"x", failed, "b.jsonl", {}},
        {"x", event("UPD", noon, GatewayLogAction::updaterStarted, GatewayLogLevel::warning, GatewayLogCategory::updater),
         "b.jsonl", {}},
    };
    struct Case {
        Level level;
        Category category;
        QString search;
        QStringList expected;
    };
    // Level filters match one level exactly: warning shows UPD but not the error ERR. Updater
    // events show only under the all-category filter. The search is trimmed and ignores case. It
    // matches the action's text, details as key=value, the error's domain and message, the
    // correlation id and the source file, but not the error code or the event id.
    const Case cases[] = {
        {Level::all, Category::all, "", {"START", "DET", "ERR", "UPD"}},
        {Level::all, Category::all, "   \n", {"START", "DET", "ERR", "UPD"}},
        {Level::error, Category::all, "", {"ERR"}},
        {Level::info, Category::receive, "", {"DET"}},
        {Level::info, Category::send, "", {}},
        {Level::all, Category::listener, "", {"START"}},
        {Level::warning, Category::all, "", {"UPD"}},   // updater events show under "all" only
        {Level::all, Category::all, "  LISTENER_START ", {"START"}},
        {Level::all, Category::all, "trigger=app_launch", {"DET"}},
        {Level::all, Category::all, "timed out", {"ERR"}},
        {Level::all, Category::all, "nsurlerrordomain", {"ERR"}},
        {Level::all, Category::all, "RUN-77", {"ERR"}},
        {Level::all, Category::all, "b.jsonl", {"ERR", "UPD"}},
        {Level::all, Category::all, "-1001", {}},     // the error's code is not searched
        {Level::all, Category::all, "det", {}},       // the event id is not searched
        {Level::info, Category::all, "import", {"DET"}},
    };
    for (const Case& each : cases)
        EXPECT_EQ(eventIds(GatewayLogsViewModel::filtered(rows, each.level, each.category, each.search)), each.expected)
            << each.level.rawValue().toStdString() << " " << each.category.rawValue().toStdString() << " '"
            << each.search.toStdString() << "'";
}

TEST_F(GatewayLogsTest, FiltersAreKeptAcrossANewModel)
{
    {
        GatewayLogsViewModel model(defaults, options());
        // Creating the model writes the current filters to defaults, so the search key exists,
        // empty, before anything is set.
        EXPECT_EQ(defaults.string(GatewayLogsViewModel::searchTextKey), QString());   // stored at creation
        model.setSearchText("upload");
        model.setLevelFilter(Level::warning);
        model.setCategoryFilter(Category::uploadQueue);
    }
    // A new UserDefaults read from the same file shows that the filters reached the disk.
    UserDefaults reopened(defaultsPath);
    GatewayLogsViewModel model(reopened, options());
    EXPECT_EQ(model.searchText(), "upload");
    EXPECT_EQ(model.levelFilter(), Level::warning);
    EXPECT_EQ(model.categoryFilter(), Category::uploadQueue);

    // Resetting stores an empty search and "all" for both filters.
    model.resetFilters();
    EXPECT_EQ(reopened.string(GatewayLogsViewModel::searchTextKey), QString());
    EXPECT_EQ(reopened.string(GatewayLogsViewModel::levelFilterKey), "all");
    EXPECT_EQ(reopened.string(GatewayLogsViewModel::categoryFilterKey), "all");
}

TEST_F(GatewayLogsTest, UnknownStoredFiltersStayAllAndAreLeftAlone)
{
    // Stored values that match no filter load as all. They are not overwritten, so the stored text
    // stays as it was.
    ASSERT_TRUE(defaults.set(GatewayLogsViewModel::levelFilterKey, QStringLiteral("fatal")));
    ASSERT_TRUE(defaults.set(GatewayLogsViewModel::categoryFilterKey, QStringLiteral("updater")));
    GatewayLogsViewModel model(defaults, options());
    EXPECT_EQ(model.levelFilter(), Level::all);
    EXPECT_EQ(model.categoryFilter(), Category::all);
    EXPECT_EQ(defaults.string(GatewayLogsViewModel::levelFilterKey), "fatal");
    EXPECT_EQ(defaults.string(GatewayLogsViewModel::categoryFilterKey), "updater");
}

TEST_F(GatewayLogsTest, ReloadReadsTheFolderAndFilteredRowsFollow)
{
    GatewayLogsViewModel model(defaults, options());
    // Reloading an empty folder gives no rows and no error, and stamps the refresh date with the
    // injected clock.
    awaitTask(model.reload());
    EXPECT_TRUE(model.rows().isEmpty());
    EXPECT_FALSE(model.loadErrorMessage());
    EXPECT_EQ(model.lastRefreshDate(), clock);

    writeWithLogger({event("INFO", noon), event("ERR", noon.addSecs(1), GatewayLogAction::uploadAttemptFailed,
                                               GatewayLogLevel::error, GatewayLogCategory::send)},
                    noon);
    awaitTask(model.reload());
    EXPECT_EQ(eventIds(model.rows()), (QStringList{"ERR", "INFO"}));
    // filteredRows follows rows asynchronously, so it is polled with eventually instead of being
    // read at once.
    ASSERT_TRUE(eventually([&] { return eventIds(model.filteredRows()) == QStringList{"ERR", "INFO"}; }));

    model.setLevelFilter(Level::info);
    EXPECT_TRUE(eventually([&] { return eventIds(model.filteredRows()) == QStringList{"INFO"}; }));
}

TEST_F(GatewayLogsTest, ReloadDuringALoadDoesNothingAndAFailedLoadKeepsTheRows)
{
    writeWithLogger({event("KEPT", noon)}, noon);
    GatewayLogsViewModel model(defaults, options());
    QSignalSpy loads(&model, &GatewayLogsViewModel::rowsChanged);
    // With reads held, the first load stays in progress for as long as the test needs.
    holdReads();
    QCoro::Task<> first = model.reload();
    EXPECT_TRUE(model.isLoading());
    awaitTask(model.reload());   // returns at once: a load is running
    EXPECT_TRUE(model.isLoading());
    releaseReads();
    awaitTask(std::move(first));
    EXPECT_FALSE(model.isLoading());
    // Only one load ran, so rowsChanged fired once.
    EXPECT_EQ(loads.count(), 1);

    QDir(logDir).removeRecursively();
    // A plain file where the folder was makes the next load fail.
    QFile blocker(logDir);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The clock moves on 10 seconds, yet after a failed load the refresh date stays at the last
    // good load. The error is set and the earlier rows are kept.
    const QDateTime loadedAt = clock;
    clock = clock.addSecs(10);
    awaitTask(model.reload());
    EXPECT_TRUE(model.loadErrorMessage());
    EXPECT_EQ(eventIds(model.rows()), QStringList{"KEPT"});
    EXPECT_EQ(model.lastRefreshDate(), loadedAt);
}

TEST_F(GatewayLogsTest, AutoRefreshReloadsEveryIntervalUntilStopped)
{
    GatewayLogsViewModel model(defaults, options());
    EXPECT_TRUE(model.isAutoRefreshEnabled());
    QSignalSpy loads(&model, &GatewayLogsViewModel::rowsChanged);
    // The model starts with auto refresh on. An interval of 0 is raised to the options' 20 ms
    // minimum.
    model.startAutoRefresh(0ms);   // raised to the minimum interval
    model.startAutoRefresh(0ms);   // restarts: still one timer
    ASSERT_TRUE(eventually([&] { return loads.count() >= 3; }));
    model.stopAutoRefresh();
    EXPECT_FALSE(model.isAutoRefreshEnabled());
    // Waits for a load that started before the stop to finish, so that it is not counted as a load
    // after the stop.
    ASSERT_TRUE(eventually([&] { return !model.isLoading(); }));
    const qsizetype afterStop = loads.count();
    QTest::qWait(100);   // five intervals
    EXPECT_EQ(loads.count(), afterStop);
}

TEST_F(GatewayLogsTest, ClearLogsRemovesLogFilesOfAnyCaseButNotHiddenOnes)
{
    GatewayLogsViewModel model(defaults, options());
    // Clearing a folder with no log files removes nothing, returns 0, and still stamps the refresh
    // date.
    EXPECT_EQ(model.clearLogs(), 0);
    EXPECT_EQ(model.lastRefreshDate(), clock);

    writeWithLogger({event("GONE", noon)}, noon);
    writeRaw("capitals.JSONL", "x\n");
    writeRaw(".hidden.jsonl", "x\n");
    writeRaw("notes.txt", "x\n");
    awaitTask(model.reload());
    ASSERT_EQ(model.rows().size(), 1);

    // Two files go: the logger's file and capitals.JSONL, even though the reader skips the latter.
    // The hidden file and notes.txt stay, and the rows empty at once, without waiting for a
    // reload.
    EXPECT_EQ(model.clearLogs(), 2);
    EXPECT_TRUE(model.rows().isEmpty());
    EXPECT_EQ(fileNames(), (QSet<QString>{".hidden.jsonl", "notes.txt"}));
}

TEST_F(GatewayLogsTest, RevealMakesTheFolderAndShowsIt)
{
    GatewayLogsViewModel model(defaults, options());
    // Revealing creates the log folder if it is missing, then passes its path to the injected
    // revealFolder.
    model.revealLogsFolder();
    EXPECT_TRUE(QFileInfo(logDir).isDir());
    EXPECT_EQ(revealed, QStringList{logDir});
}

} // namespace
