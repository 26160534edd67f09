/*
 * Exercises DicomDB, the local SQLite record of received DICOM files. It checks how a parsed file
 * becomes study, series and per-frame image rows, how paths, repeats and missing keys are handled,
 * and how failures to open, read or save surface as GatewayDatabaseError of a given kind. Other
 * tests cover rebuilding a lost database from the stored files, refusing damaged ones, parallel
 * imports, migration from older schema versions, and kept counts and sync states that must match a
 * fresh count after every change. The last test covers how gathered commits batch callers. Tests
 * share the fixture's db, storage, home folder and clock, and many set up rows with exec directly.
 */
#include "tests/BrivelGateway/LocalStore/DicomDBFixture.h"

#include "BrivelGateway/LocalStore/DBService.h"
#include "tests/support/DicomFixture.h"

#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <tuple>
#include <vector>

namespace {

// No helpers of its own. Everything comes from the shared fixture.
class DicomDBTest : public DicomDBFixture {};

} // namespace

TEST_F(DicomDBTest, AFileIsRecordedAsStudySeriesAndOneImagePerFrame)
{
    const QString stored = root + QStringLiteral("/10000/0.dcm");
    ParsedDicomFile file = parsed(stored);
    // Three frames give three DicomImage rows, with frameID 0 to 2, that share one SOP UID and one
    // path.
    file.numberOfFrames = 3;
    const std::optional<ImportedFileRecord> record = db->storeDicomElements(file);
    ASSERT_TRUE(record);
    EXPECT_EQ(*record, (ImportedFileRecord{QStringLiteral("PAT-1"), QStringLiteral("1.2.3"), {QStringLiteral("1.2.3.10")}}));
    EXPECT_EQ(db->totalCounts(), (DicomDB::Counts{1, 1, 3}));
    EXPECT_EQ(column("SELECT frameID || ':' || instanceNumber || ':' || sopInstanceUID || ':' || pathString FROM DicomImage ORDER BY frameID"),
              (QStringList{"0:7:1.2.3.40:10000/0.dcm", "1:8:1.2.3.40:10000/0.dcm", "2:9:1.2.3.40:10000/0.dcm"}));
    EXPECT_EQ(column("SELECT seriesInstanceUID || ':' || originalSeriesInstanceUID || ':' || name FROM Series"),
              QStringList{"1.2.3.10:1.2.3.1:"});
    EXPECT_EQ(column("SELECT studyInstanceUID || ':' || name || ':' || hasDICOM || ':' || syncState FROM Study"),
              QStringList{"1.2.3:Doe^Jane:1:0"});
}

TEST_F(DicomDBTest, SeriesCountsBelowOneMeanOneSeries)
{
    const struct {
        const char* name;
        qint64 numberOfSeries;
        QStringList seriesKeys;
    } cases[] = {
        {"zero", 0, {"S0"}},
        {"negative", -4, {"S0"}},
        {"one", 1, {"S0"}},
        {"two", 2, {"S0", "S1"}},
    };
    // Each case gets its own path, SOP prefix and study, so a case only ever sees its own series
    // keys.
    int file = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParsedDicomFile parsedFile = parsed(root + QStringLiteral("/10000/%1.dcm").arg(file), QStringLiteral("SOP%1-").arg(file),
                                            QStringLiteral("STUDY%1").arg(file), QStringLiteral("S"));
        ++file;
        // Zero and negative counts are both treated as one series, S0. A count of 2 gives the keys
        // S0 and S1.
        parsedFile.numberOfSeries = c.numberOfSeries;
        const std::optional<ImportedFileRecord> record = db->storeDicomElements(parsedFile);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->seriesIDs, c.seriesKeys);
    }
}

TEST_F(DicomDBTest, FilesWithoutAPatientKeyAreNotRecorded)
{
    ParsedDicomFile file = parsed(root + QStringLiteral("/10000/0.dcm"));
    file.patientUID.clear();
    // An empty patient key gives nullopt, not an exception, and writes no row at all.
    EXPECT_FALSE(db->storeDicomElements(file));
    EXPECT_EQ(db->totalCounts(), (DicomDB::Counts{0, 0, 0}));
}

TEST_F(DicomDBTest, FilesWithoutAStudyUidEachMakeANewStudy)
{
    for (int i = 0; i < 2; ++i) {
        ParsedDicomFile file = parsed(root + QStringLiteral("/10000/%1.dcm").arg(i), QStringLiteral("SOP%1").arg(i));
        // Without a study UID nothing can match an existing study, so the two files make two
        // studies.
        file.studyID.reset();
        ASSERT_TRUE(db->storeDicomElements(file));
    }
    EXPECT_EQ(db->totalCounts().studies, 2);
}

TEST_F(DicomDBTest, PathsOutsideTheStorageFolderKeepOnlyTheirName)
{
    const struct {
        QString filePath;
        QString pathString;
    } cases[] = {
        {root + QStringLiteral("/20000/12.dcm"), QStringLiteral("20000/12.dcm")},
        {root + QStringLiteral("2/10000/3.dcm"), QStringLiteral("3.dcm")},
        {QStringLiteral("/elsewhere/x/9.dcm"), QStringLiteral("9.dcm")},
    };
    int i = 0;
    for (const auto& c : cases) {
        ASSERT_TRUE(db->storeDicomElements(parsed(c.filePath, QStringLiteral("SOP%1").arg(i++))));
    }
    EXPECT_EQ(column("SELECT pathString FROM DicomImage ORDER BY pk"),
              (QStringList{cases[0].pathString, cases[1].pathString, cases[2].pathString}));
}

TEST_F(DicomDBTest, ReceivingAnInstanceAgainUpdatesItAndUploadsItAgain)
{
    // value(0) gives the stored path, or an empty string if nothing was moved.
    const QString first = storage.moveFilesIntoStorage({writeSource(QStringLiteral("a.dcm"))}).value(0);
    ASSERT_TRUE(db->storeDicomElements(parsed(first)));
    // The image is made to look uploaded, so the next steps show which kinds of receipt reset that
    // state.
    exec("UPDATE DicomImage SET syncState = 1, uploadDate = 1000");

    // The same copy again at the same place changes nothing of its upload state.
    ASSERT_TRUE(db->storeDicomElements(parsed(first)));
    EXPECT_EQ(db->syncedImageCount(), 1);

    const QString second = storage.moveFilesIntoStorage({writeSource(QStringLiteral("b.dcm"))}).value(0);
    // The same SOP arrives at a new place. The image row takes the new path, goes back to state 0
    // and loses its uploadDate, so it is uploaded again.
    ASSERT_TRUE(db->storeDicomElements(parsed(second)));
    EXPECT_EQ(db->totalCounts(), (DicomDB::Counts{1, 1, 1}));
    EXPECT_EQ(column("SELECT pathString || ':' || syncState || ':' || ifnull(uploadDate, 'none') FROM DicomImage"),
              QStringList{"10000/1.dcm:0:none"});
    EXPECT_FALSE(QFile::exists(first)) << "the replaced copy is no longer referred to";
    EXPECT_TRUE(QFile::exists(second));
}

TEST_F(DicomDBTest, ASaveThatFailsThrowsAndRecordsNothing)
{
    // The trigger aborts every image insert, so the store fails after its study and series have
    // been written.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON DicomImage BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    try {
        db->storeDicomElements(parsed(root + QStringLiteral("/10000/0.dcm")));
        ADD_FAILURE() << "recorded";
    } catch (const GatewayDatabaseError& error) {
        EXPECT_EQ(error.kind(), GatewayDatabaseError::Kind::saveFailed);
        EXPECT_TRUE(error.underlying().contains(QStringLiteral("disk full"))) << error.underlying().toStdString();
        // what() carries a fixed message for people, while underlying() keeps SQLite's own text.
        EXPECT_STREQ(error.what(), "The change could not be saved to the local database.");
    }
    // The study and series written before the failing insert are gone too, so the whole store is
    // undone together.
    EXPECT_EQ(db->totalCounts(), (DicomDB::Counts{0, 0, 0}));
}

TEST_F(DicomDBTest, ReadsThatFailThrowInsteadOfCountingNothing)
{
    storeFile(QStringLiteral("A"));
    db->pendingCounts();   // its one refresh of the states, a write, is done
    // Dropping these two tables makes every read below fail once it reaches SQLite.
    exec("DROP TABLE DicomImage; DROP TABLE temp.RecordCounts");   // every read below needs one of them
    const struct {
        const char* name;
        std::function<void()> read;
    } cases[] = {
        {"totals", [this] { db->totalCounts(); }},
        {"synced", [this] { db->syncedImageCount(); }},
        {"failed", [this] { db->failedImageCount(); }},
        {"pending", [this] { db->pendingCounts(); }},
        {"chart", [this] {
             // One bucket each, matching the bucket count of 1 that is passed below.
             QList<qint64> received(1, 0);
             QList<qint64> sent(1, 0);
             db->transferActivity(QDateTime::fromSecsSinceEpoch(0), QDateTime::currentDateTimeUtc(), 60, 1, received, sent);
         }},
        {"studies", [this] { db->fetchLocalStudySnapshots(); }},
        {"series", [this] { db->fetchLocalSeriesSnapshots(QStringLiteral("1.2.3")); }},
        {"pending uploads", [this] { db->fetchPendingUploads(5); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.read();
            ADD_FAILURE() << "read";
        } catch (const GatewayDatabaseError& error) {
            // Each read is expected to throw readFailed rather than return zero or an empty list.
            EXPECT_EQ(error.kind(), GatewayDatabaseError::Kind::readFailed);
        }
    }
}

TEST_F(DicomDBTest, ADatabaseThatCannotBeOpenedThrows)
{
    // A plain file stands where a folder is needed, so the database folder under it cannot be
    // created.
    const QString blocked = home.writeFile(QStringLiteral("blocked"), "a file, not a folder");
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {"folder cannot be made", blocked + QStringLiteral("/BrivelGateway.sqlite")},
        {"not a database", home.writeFile(QStringLiteral("data/garbage.sqlite"), QByteArray(8192, 'x'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // Opening happens in the constructor, so this line alone must throw.
            DicomDB database(c.path, storage, notifications);
            ADD_FAILURE() << "opened";
        } catch (const GatewayDatabaseError& error) {
            EXPECT_EQ(error.kind(), GatewayDatabaseError::Kind::openFailed);
        }
    }
}

TEST_F(DicomDBTest, AnAbsentDatabaseIsMadeAgainFromTheStoredFilesInPlace)
{
    // DBService imports each file, which moves it into storage and records it.
    DBService service(*db);
    QDir().mkpath(home.filePath(QStringLiteral("in")));
    for (int frames : {1, 3}) {
        const QString source = home.filePath(QStringLiteral("in/%1.dcm").arg(frames));
        DicomFixture::multiFrame(frames).writeTo(source);
        service.importFile(source);
    }
    // A file that is not DICOM lies in storage but is not counted among the recovered files.
    storage.moveFilesIntoStorage({writeSource(QStringLiteral("notes.txt"), "not DICOM")});
    const QStringList records = column("SELECT pathString || ':' || frameID || ':' || sopInstanceUID FROM DicomImage ORDER BY 1");
    const QStringList files = storage.storedFiles();
    // The first database was made over an empty storage folder, so nothing was there to recover.
    EXPECT_EQ(db->recoveredFromStoredFiles(), 0) << "made anew over an empty storage folder";
    db.reset();
    const QString databasePath = home.filePath(QStringLiteral("data/BrivelGateway.sqlite"));
    // The WAL and shared-memory files go too, so nothing of the old database is left to open.
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(databasePath + QLatin1StringView(suffix));

    db = openDatabase();
    // Two files with one and three frames give four image rows.
    EXPECT_EQ(db->recoveredFromStoredFiles(), 2);
    EXPECT_EQ(db->totalCounts(), (DicomDB::Counts{2, 2, 4}));
    EXPECT_EQ(column("SELECT pathString || ':' || frameID || ':' || sopInstanceUID FROM DicomImage ORDER BY 1"), records);
    EXPECT_EQ(storage.storedFiles(), files) << "recorded where they lie: nothing moved, copied or removed";
    EXPECT_EQ(db->pendingCounts().images, 4) << "recovered files wait for upload";
    db.reset();
    db = openDatabase();
    // nullopt, not 0, means no rebuild ran at all because the database already existed.
    EXPECT_EQ(db->recoveredFromStoredFiles(), std::nullopt) << "a database that was there records nothing again";
}

TEST_F(DicomDBTest, ADamagedDatabaseIsRefusedAndLeftAsItIs)
{
    // 40 files in 7 studies make the file larger than four 4096-byte pages, which the check below
    // requires.
    for (int i = 0; i < 40; ++i)
        storeFile(QStringLiteral("SOP%1").arg(i), QStringLiteral("STUDY%1").arg(i % 7));
    db.reset();
    const QString databasePath = home.filePath(QStringLiteral("data/BrivelGateway.sqlite"));
    QFile original(databasePath);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray intact = original.readAll();
    original.close();
    ASSERT_GT(intact.size(), 4 * 4096);

    QByteArray pagesOverwritten = intact;
    // The bytes from 4096 up to 16383 are overwritten with one repeated byte, leaving the header
    // and first page intact.
    pagesOverwritten.replace(4096, 3 * 4096, QByteArray(3 * 4096, '\x5a'));
    const struct {
        const char* name;
        QByteArray content;
        GatewayDatabaseError::Kind kind;
    } cases[] = {
        {"emptied", QByteArray(), GatewayDatabaseError::Kind::damaged},
        {"zeroed", QByteArray(intact.size(), '\0'), GatewayDatabaseError::Kind::openFailed},
        {"garbage header", QByteArray(100, 'x') + intact.mid(100), GatewayDatabaseError::Kind::openFailed},
        {"damaged pages", pagesOverwritten, GatewayDatabaseError::Kind::damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(databasePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        file.close();
        try {
            // Damaged pages are found by the check the database thread runs first: the first use refuses.
            openDatabase()->totalCounts();
            ADD_FAILURE() << "opened";
        } catch (const GatewayDatabaseError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            // The message must name the database path, so that the user can find the file.
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(databasePath)) << error.what();
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // After a refusal the file must still hold exactly the bytes that were written, not a new
        // or repaired database.
        EXPECT_EQ(file.readAll(), c.content) << "never replaced";
    }
}

TEST_F(DicomDBTest, ParallelImportsGetTheirOwnPlacesAndConsistentRecords)
{
    constexpr int threads = 8;
    constexpr int perThread = 25;
    std::vector<std::thread> workers;
    std::atomic<int> failures = 0;
    for (int t = 0; t < threads; ++t) {
        // Each worker moves and records its own 25 files. A failed move or a nullopt from the
        // store counts as a failure.
        workers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                const QString name = QStringLiteral("t%1-%2.dcm").arg(t).arg(i);
                const QStringList moved = storage.moveFilesIntoStorage({writeSource(name)});
                if (moved.size() != 1
                    || !db->storeDicomElements(parsed(moved.first(), name, QStringLiteral("STUDY%1").arg(t % 3))))
                    ++failures;
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(db->totalCounts(), (DicomDB::Counts{3, 3, threads * perThread}));
    // Every file must have its own path, so no two imports may be placed at the same spot.
    EXPECT_EQ(scalar("SELECT count(DISTINCT pathString) FROM DicomImage"), threads * perThread);
    EXPECT_EQ(index(), threads * perThread);
}

TEST_F(DicomDBTest, SeriesAndStudyStatesFollowTheirImages)
{
    ASSERT_TRUE(db->storeDicomElements(parsed(root + QStringLiteral("/10000/0.dcm"), QStringLiteral("A"))));
    ASSERT_TRUE(db->storeDicomElements(parsed(root + QStringLiteral("/10000/1.dcm"), QStringLiteral("B"))));
    exec("UPDATE DicomImage SET syncState = 1");
    // This series has no images but is marked synced. A count over its images would make it
    // waiting (0).
    exec("INSERT INTO Series (study, syncState) SELECT pk, 1 FROM Study");   // no images, but marked synced
    // This series has neither images nor a state, and its NULL is expected to stay.
    exec("INSERT INTO Series (study, syncState) SELECT pk, NULL FROM Study");   // no images, no state
    // With false, backfillSyncStates reports that a change is due but writes nothing.
    EXPECT_TRUE(db->backfillSyncStates(false));
    EXPECT_EQ(column("SELECT ifnull(syncState, 'nil') FROM Series ORDER BY pk"), (QStringList{"0", "1", "nil"}))
        << "a dry run saves nothing";
    EXPECT_TRUE(db->backfillSyncStates(true));
    // The series with synced images becomes 1 and the empty one becomes 0. The study then follows
    // its waiting series and is 0.
    EXPECT_EQ(column("SELECT ifnull(syncState, 'nil') FROM Series ORDER BY pk"), (QStringList{"1", "0", "nil"}));
    EXPECT_EQ(column("SELECT syncState FROM Study"), QStringList{"0"});
    EXPECT_FALSE(db->backfillSyncStates(true)) << "nothing left to change";
}

TEST_F(DicomDBTest, PendingCountsRefreshStatesOncePerProcess)
{
    // The first call on an empty store uses up the refresh.
    EXPECT_EQ(db->pendingCounts(), (DicomDB::Counts{0, 0, 0}));
    EXPECT_EQ(db->syncedImageCount(), 0);
    ASSERT_TRUE(db->storeDicomElements(parsed(root + QStringLiteral("/10000/0.dcm"))));
    exec("UPDATE DicomImage SET syncState = 1");
    // Only the refresh would see that the image is synced; it ran already in this process.
    EXPECT_EQ(db->pendingCounts(), (DicomDB::Counts{1, 1, 0}));

    // A newly opened DicomDB refreshes again, and it now sees the image as synced.
    db = openDatabase();
    EXPECT_EQ(db->totalCounts(), (DicomDB::Counts{1, 1, 1}));
    EXPECT_EQ(db->pendingCounts(), (DicomDB::Counts{0, 0, 0}));
}

TEST_F(DicomDBTest, TransferActivityCountsReceivedAndUploadedImagesPerBucket)
{
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    const double s = 1'800'000'000.0;
    // The six files get pks 1 to 6 in order, which the loop below relies on.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(db->storeDicomElements(parsed(root + QStringLiteral("/10000/%1.dcm").arg(i), QStringLiteral("I%1").arg(i))));
    const struct {
        double created;
        std::optional<double> uploaded;
        int state;
    } images[] = {
        {s, s + 301, 1},              // received in bucket 0, sent in bucket 1
        {s + 299.9, std::nullopt, 0}, // bucket 0
        {s + 300, s + 600, 2},        // bucket 1; failed, so never sent
        {s + 900, s + 10, 3},         // end of window: not received; in progress, so not sent
        {s - 50, s + 5, 1},           // before the window: only sent, bucket 0
        {s + 100, s + 950, 1},        // received bucket 0; uploaded after the window
    };
    int pk = 1;
    for (const auto& image : images) {
        exec("UPDATE DicomImage SET createDate = " + std::to_string(image.created) + ", uploadDate = "
             + (image.uploaded ? std::to_string(*image.uploaded) : std::string("NULL")) + ", syncState = "
             + std::to_string(image.state) + " WHERE pk = " + std::to_string(pk++));
    }
    // The buffers are sized to the bucket count before the call.
    QList<qint64> received(3, 0);
    QList<qint64> sent(3, 0);
    db->transferActivity(start, start.addSecs(900), 300, 3, received, sent);
    EXPECT_EQ(received, (QList<qint64>{3, 1, 0}));
    EXPECT_EQ(sent, (QList<qint64>{1, 1, 0}));
}

TEST_F(DicomDBTest, AFileThatCannotBeRecordedFailsAloneInItsGroup)
{
    // The trigger fires only for 'BAD0', the SOP UID the fixture derives from "BAD", as "A" gives
    // "A0".
    exec("CREATE TRIGGER refuse BEFORE UPDATE OF sopInstanceUID ON DicomImage WHEN NEW.sopInstanceUID = 'BAD0' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    ParsedDicomFile noPatient = parsed(root + QStringLiteral("/10000/3.dcm"), QStringLiteral("NONE"));
    noPatient.patientUID.clear();
    // The list overload gives one RecordedFile for each input, in input order.
    const QList<RecordedFile> recorded = db->storeDicomElements(QList<ParsedDicomFile>{
        parsed(root + QStringLiteral("/10000/0.dcm"), QStringLiteral("A")),
        parsed(root + QStringLiteral("/10000/1.dcm"), QStringLiteral("BAD"), QStringLiteral("OTHER-STUDY")),
        parsed(root + QStringLiteral("/10000/2.dcm"), QStringLiteral("C")),
        noPatient,
    });
    ASSERT_EQ(recorded.size(), 4);
    EXPECT_TRUE(recorded[0].record && !recorded[0].failure);
    ASSERT_TRUE(recorded[1].failure);
    EXPECT_FALSE(recorded[1].record);
    EXPECT_EQ(recorded[1].failure->kind(), GatewayDatabaseError::Kind::saveFailed);
    EXPECT_TRUE(recorded[2].record && !recorded[2].failure);
    // A file with no patient key is skipped, so it gets neither a record nor a failure.
    EXPECT_FALSE(recorded[3].record || recorded[3].failure) << "no patient key: not recorded, not failed";
    // BAD had its own study, OTHER-STUDY, and none of it remains.
    EXPECT_EQ(db->totalCounts(), (DicomDB::Counts{1, 1, 2})) << "nothing of the refused file stays, not even its study";
    EXPECT_EQ(column("SELECT sopInstanceUID FROM DicomImage ORDER BY pk"), (QStringList{"A0", "C0"}));
    // The failed file leaves no series or study state that a recount would change.
    EXPECT_FALSE(db->backfillSyncStates(false));
}

TEST_F(DicomDBTest, NoFileIsReportedRecordedBeforeItsGroupIsCommitted)
{
    // SQLite turns a commit into a rollback when its commit hook says so: the whole group is lost.
    db->perform([](SQLite::Database& database) {
        // The hook is set through perform, on the same connection the stores below commit through.
        // It returns 1 for every commit.
        sqlite3_commit_hook(database.getHandle(), [](void*) { return 1; }, nullptr);
    });
    const QList<RecordedFile> recorded = db->storeDicomElements(QList<ParsedDicomFile>{
        parsed(root + QStringLiteral("/10000/0.dcm"), QStringLiteral("A")),
        parsed(root + QStringLiteral("/10000/1.dcm"), QStringLiteral("B")),
    });
    // Both files of the rolled-back group report saveFailed, and neither is reported as recorded.
    ASSERT_EQ(recorded.size(), 2);
    for (const RecordedFile& file : recorded) {
        EXPECT_FALSE(file.record);
        ASSERT_TRUE(file.failure);
        EXPECT_EQ(file.failure->kind(), GatewayDatabaseError::Kind::saveFailed);
    }
    // The single-file overload throws instead of returning a failure.
    EXPECT_THROW(db->storeDicomElements(parsed(root + QStringLiteral("/10000/2.dcm"), QStringLiteral("C"))), GatewayDatabaseError);
    EXPECT_EQ(db->totalCounts(), (DicomDB::Counts{0, 0, 0}));

    // Removing the hook lets commits go through again, so C is then recorded.
    db->perform([](SQLite::Database& database) { sqlite3_commit_hook(database.getHandle(), nullptr, nullptr); });
    EXPECT_TRUE(db->storeDicomElements(parsed(root + QStringLiteral("/10000/2.dcm"), QStringLiteral("C"))));
    EXPECT_EQ(db->totalCounts(), (DicomDB::Counts{1, 1, 1}));
}

// The states of series and studies, kept up from each change, are those a count over their children gives.
TEST_F(DicomDBTest, SeriesAndStudyStatesKeptFromEachChangeMatchACount)
{
    using Step = std::function<void()>;
    // Each helper returns a Step, so the cases below can list actions to run later, in order.
    const auto add = [this](const char* sop, const char* series) {
        return Step([=, this] { storeFile(QString::fromLatin1(sop), QStringLiteral("ST"), QString::fromLatin1(series)); });
    };
    const auto imagesOf = [this](const char* sop) {
        // The query finds the rows by originalSopInstanceUID, so a SOP received again is still
        // found.
        return keys(("SELECT pk FROM DicomImage WHERE originalSopInstanceUID = '" + std::string(sop) + "'").c_str());
    };
    const auto upload = [this, imagesOf](const char* sop, bool didSync) {
        return Step([=, this] { db->markUploadResults(imagesOf(sop), std::nullopt, didSync); });
    };
    const auto start = [this, imagesOf](const char* sop) {
        return Step([=, this] { db->markImagesInProgress(imagesOf(sop)); });
    };
    const auto dropSeries = [this](const char* series) {
        // Stored series UIDs are the given name with '0' appended, so "R1" is deleted as "R10".
        return Step([=, this] { db->deleteLocalSeries(QStringLiteral("ST"), {QString::fromLatin1(series) + QLatin1Char('0')}); });
    };
    const Step recover = [this] { db->recoverInProgressImages(); };
    // The cutoff is a day past the fixture clock.
    const Step prune = [this] { db->pruneSyncedImages(clockTime.addDays(1)); };
    const struct {
        const char* name;
        QList<Step> steps;
    } cases[] = {
        {"new images and series", {add("A", "R1"), add("B", "R1"), add("C", "R2")}},
        {"an image after an upload", {add("A", "R1"), upload("A", true), add("B", "R1"), add("C", "R2")}},
        {"a synced image received again", {add("A", "R1"), add("B", "R2"), upload("A", true), upload("B", true), add("A", "R1")}},
        {"a failed image received again", {add("A", "R1"), add("B", "R1"), upload("A", false), upload("B", true), add("A", "R1")}},
        {"one of two failed images received again",
         {add("A", "R1"), add("B", "R1"), upload("A", false), upload("B", false), add("A", "R1")}},
        {"an image in progress received again", {add("A", "R1"), add("B", "R1"), start("A"), add("A", "R1"), recover}},
        {"an upload that fails, then recovery", {add("A", "R1"), start("A"), upload("A", false), add("B", "R2"), recover}},
        {"the failing series deleted", {add("A", "R1"), add("B", "R2"), upload("A", false), upload("B", true), dropSeries("R1"),
                                        add("C", "R2"), upload("C", true)}},
        {"every series deleted, then a new one", {add("A", "R1"), upload("A", true), dropSeries("R1"), add("B", "R2")}},
        {"uploaded images pruned", {add("A", "R1"), add("B", "R2"), upload("A", true), prune, add("C", "R1"), upload("B", false)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty store.
        exec("DELETE FROM Study");
        int step = 0;
        for (const Step& run : c.steps) {
            run();
            // A dry run that would change nothing shows that the kept states equal a fresh count
            // after this step.
            EXPECT_FALSE(db->backfillSyncStates(false)) << "a count changes a state after step " << step;
            ++step;
        }
    }
}

TEST_F(DicomDBTest, ADatabaseOfThePreviousVersionKeepsItsStudiesWithoutAPatientId)
{
    storeFile(QStringLiteral("A"), QStringLiteral("STUDY-A"));
    storeFile(QStringLiteral("B"), QStringLiteral("STUDY-B"));
    // The schema is set back to version 3, before the column for the patient ID.
    downgradeTo(3);
    db.reset();
    db = openDatabase();
    EXPECT_EQ(scalar("PRAGMA user_version"), 6);
    EXPECT_EQ(db->totalCounts(), (DicomDB::Counts{2, 2, 2}));
    QList<LocalStudySnapshot> studies = db->fetchLocalStudySnapshots();
    ASSERT_EQ(studies.size(), 2);
    for (const LocalStudySnapshot& study : studies) {
        EXPECT_EQ(study.patientID, QString()) << "recorded before the column existed";
        EXPECT_EQ(study.patientName, QStringLiteral("Doe^Jane"));
    }

    // A file received again fills it in.
    ParsedDicomFile file = parsed(storage.moveFilesIntoStorage({writeSource(QStringLiteral("A.dcm"))}).value(0),
                                  QStringLiteral("A"), QStringLiteral("STUDY-A"));
    // The study's patient ID is filled in only when a file is received again with a patient ID.
    file.patientID = QStringLiteral("PAT-1");
    ASSERT_TRUE(db->storeDicomElements(file));
    studies = db->fetchLocalStudySnapshots();
    ASSERT_EQ(studies.size(), 2);
    for (const LocalStudySnapshot& study : studies)
        EXPECT_EQ(study.patientID, study.studyInstanceUID == QStringLiteral("STUDY-A") ? QStringLiteral("PAT-1") : QString());
}

TEST_F(DicomDBTest, KeptCountsFollowEveryChangeOfTheRecords)
{
    // Counts straight from the tables. The main. prefix keeps these queries off the temp tables of
    // the same name.
    const auto counted = [this] {
        const auto countOf = [this](const std::string& sql) {
            return db->perform([&sql](SQLite::Database& database) { return database.execAndGet(sql).getInt64(); });
        };
        const auto where = [](const char* table, const char* condition) {
            return std::string("SELECT count(*) FROM main.") + table + " WHERE " + condition;
        };
        return std::tuple(
            DicomDB::Counts{countOf(where("Study", SyncStates::pendingCondition)), countOf(where("Series", SyncStates::pendingCondition)),
                            countOf(where("DicomImage", SyncStates::pendingCondition))},
            DicomDB::Counts{countOf(where("Study", "1")), countOf(where("Series", "1")), countOf(where("DicomImage", "1"))},
            countOf(where("DicomImage", "syncState = 1")), countOf(where("DicomImage", "syncState = 2")));
    };
    // What DicomDB keeps: pending, totals, synced and failed, in the same order as counted.
    const auto kept = [this] {
        return std::tuple(db->pendingCounts(), db->totalCounts(), db->syncedImageCount(), db->failedImageCount());
    };
    const auto imageKeys = [this](const char* sopPrefix) {
        // The prefix is matched with LIKE, so "A" takes every imported image. "A5" and "A4" only
        // take their own, since no SOP A50 or A40 is stored.
        return keys((std::string("SELECT pk FROM DicomImage WHERE sopInstanceUID LIKE '") + sopPrefix + "%'").c_str());
    };
    const struct {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"imports", [&] {
             // Six files over two studies and three series, with one or two frames each.
             for (int i = 0; i < 6; ++i)
                 storeFile(QStringLiteral("A%1").arg(i), QStringLiteral("S%1").arg(i % 2), QStringLiteral("SE%1").arg(i % 3), 1 + i % 2);
         }},
        {"an instance received again", [&] { storeFile(QStringLiteral("A0"), QStringLiteral("S0"), QStringLiteral("SE0")); }},
        {"in progress", [&] { db->markImagesInProgress(imageKeys("A")); }},
        {"synced and failed", [&] {
             const QList<qint64> images = imageKeys("A");
             db->markUploadResults(images.mid(0, 3), std::nullopt, true);
             db->markUploadResults(images.mid(3, 2), std::nullopt, false);
         }},
        {"refused", [&] { db->markUploadRefused(imageKeys("A5"), std::nullopt); }},
        {"left in progress, then recovered", [&] {
             db->markImagesInProgress(imageKeys("A4"));
             db->recoverInProgressImages();
         }},
        {"a save that fails", [&] {
             // A temp trigger is used so that dropping it later leaves the main schema as it was.
             exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON main.DicomImage BEGIN SELECT RAISE(ABORT, 'disk full'); END");
             EXPECT_THROW(db->storeDicomElements(parsed(root + QStringLiteral("/10000/90.dcm"), QStringLiteral("B"))),
                          GatewayDatabaseError);
             exec("DROP TRIGGER temp.refuse");
         }},
        {"retention", [&] { db->pruneSyncedImages(clockTime.addDays(1)); }},
        {"a series deleted", [&] { db->deleteLocalSeries(QStringLiteral("S1"), {QStringLiteral("SE10")}); }},
        {"a study deleted", [&] { db->deleteLocalStudy({QStringLiteral("S0")}); }},
        {"records changed behind the counts' back, then counted again", [&] {
             // Without this trigger the kept counts no longer follow inserts. The rows added next
             // stay unseen until recountRecords counts them again.
             exec("DROP TRIGGER temp.DicomImageAdded");
             exec("INSERT INTO DicomImage (series, syncState) SELECT pk, 2 FROM Series");
             db->recountRecords();
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_EQ(kept(), counted());
    }
    // At least one study must remain, so the final comparison is not between two empty stores.
    EXPECT_EQ(std::get<1>(kept()).studies, 1) << "the deletions took something";
}

TEST_F(DicomDBTest, ReceivedFilesInAStreamShareACommitWithoutHoldingOtherWorkOrFilesThatCannotWait)
{
    using namespace std::chrono;
    using Timing = DicomDB::CommitTiming;
    const auto record = [this](const QString& name, Timing timing) {
        const QStringList moved = storage.moveFilesIntoStorage({writeSource(name + QStringLiteral(".dcm"))});
        // True only if exactly one file was moved and then recorded.
        return moved.size() == 1 && db->storeDicomElements(parsed(moved.first(), name), timing).has_value();
    };
    const auto recordLater = [&](const QString& name) {
        return std::async(std::launch::async, [&record, name] { return record(name, Timing::gathered); });
    };
    // Spins until the given number of callers are blocked waiting for a commit.
    const auto waitForCallers = [this](qsizetype count) {
        while (db->callersWaitingForCommit() < count)
            std::this_thread::yield();
    };

    // A file after a quiet spell is committed at once; the next waits out the interval from that commit.
    db->setGatheringInterval(milliseconds(300));
    const auto start = steady_clock::now();
    ASSERT_TRUE(record(QStringLiteral("A"), Timing::gathered));
    ASSERT_TRUE(record(QStringLiteral("B"), Timing::gathered));
    // A commits at once. B waits until 300 ms after A's commit, so both together take at least 300
    // ms.
    EXPECT_GE(steady_clock::now() - start, milliseconds(300));

    // Gathered files wait while reads go on, until a file that may not wait takes them along.
    db->setGatheringInterval(hours(1));
    std::vector<std::future<bool>> gathered;
    for (const char* name : {"C", "D"})
        gathered.push_back(recordLater(QString::fromLatin1(name)));
    waitForCallers(2);
    // Reads go on while C and D wait, and they see only A and B.
    EXPECT_EQ(db->totalCounts().images, 2);
    // E may not wait, so its commit also takes C and D along: 2 + 3 = 5.
    ASSERT_TRUE(record(QStringLiteral("E"), Timing::soon));
    for (std::future<bool>& file : gathered)
        EXPECT_TRUE(file.get());
    EXPECT_EQ(db->totalCounts().images, 5);

    // A gathering holds no more callers than it may: the last of them starts the commit.
    gathered.clear();
    // Filling the gathering to its limit starts the commit despite the hour-long interval, so
    // every future finishes.
    for (qsizetype caller = 0; caller < DicomDB::gatheredCallers; ++caller)
        gathered.push_back(recordLater(QStringLiteral("F%1").arg(caller)));
    for (std::future<bool>& file : gathered)
        EXPECT_TRUE(file.get());
    EXPECT_EQ(db->totalCounts().images, 5 + DicomDB::gatheredCallers);
}
