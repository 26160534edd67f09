/*
 * Tests the upload bookkeeping of the fixture's database. It covers which stored files are offered
 * for upload and in what order, how in-progress marks and upload outcomes move the sync states of
 * images, series and studies, and that a write that cannot be saved throws and leaves rows and
 * notifications as they were. Tests store files through the fixture, sometimes rewrite rows with
 * raw SQL to set dates, paths or states, then call db methods and read rows back with column,
 * scalar and keys. A fixture observer counts localSyncStateChanged posts; postedSoFar must run
 * before a count is read, because posts are queued.
 */
#include "BrivelGateway/Events/NotificationNames.h"
#include "tests/BrivelGateway/LocalStore/DicomDBFixture.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <functional>

namespace {

// Fixture that counts every localSyncStateChanged post the database makes while a test runs.
class DicomDBUploadsTest : public DicomDBFixture {
protected:
    int posted = 0;
    // Declared before observer, since members are initialised in declaration order and observer's
    // initialiser takes the address of context and captures this to reach posted.
    QObject context;
    // Registered as each test object is built, so every test starts with posted at zero and counts
    // from its own first write.
    int observer = notifications.addObserver(NotificationNames::localSyncStateChanged, &context, [this](const QVariantMap&) { ++posted; });

    // Notifications arrive later, on the GUI thread: let them.
    int postedSoFar()
    {
        QCoreApplication::processEvents();
        return posted;
    }
    // Sets createDate of every row of the file, all its frames, to a fixed base minus secondsAgo,
    // so a larger value means older. For example, 40 gives 1799999960 and 10 gives 1799999990.
    void setCreated(const QString& path, int secondsAgo)
    {
        exec("UPDATE DicomImage SET createDate = " + std::to_string(1'800'000'000 - secondsAgo) + " WHERE pathString = '"
             + path.toStdString() + "'");
    }
};

// Keeps the order of the uploads, so tests can compare the order in which files are offered.
QStringList pathsOf(const QList<PendingImageUpload>& uploads)
{
    QStringList paths;
    for (const PendingImageUpload& upload : uploads)
        paths << upload.storagePath;
    return paths;
}

} // namespace

TEST_F(DicomDBUploadsTest, PendingFilesComeOldestFirstWithAllTheirFrames)
{
    const QString a = storeFile(QStringLiteral("A"), QStringLiteral("S"), QStringLiteral("R"), 2);
    const QString b = storeFile(QStringLiteral("B"));
    const QString c = storeFile(QStringLiteral("C"));
    setCreated(a, 40);
    setCreated(b, 30);
    setCreated(c, 10);
    // Frame 1 of a is made 20 seconds old, newer than b. Yet a is still expected first, so a file
    // is placed by its oldest frame, and both frames stay in its one upload.
    exec("UPDATE DicomImage SET createDate = 1799999980 WHERE pathString = '" + a.toStdString() + "' AND frameID = 1");

    const QList<PendingImageUpload> uploads = db->fetchPendingUploads(2);
    ASSERT_EQ(pathsOf(uploads), (QStringList{a, b}));
    EXPECT_EQ(uploads[0].imageObjectIDs.size(), 2);
    EXPECT_EQ(uploads[0].sopInstanceUIDs, QStringList{"A"}) << "the UID as in the file, not the image key";
    // storagePath is relative to the storage root, and fileURL joins it onto root.
    EXPECT_EQ(uploads[0].fileURL, root + QLatin1Char('/') + a);
    EXPECT_EQ(pathsOf(db->fetchPendingUploads(0)), QStringList{a}) << "a limit below one counts as one";
    EXPECT_EQ(pathsOf(db->fetchPendingUploads(5, {a})), (QStringList{b, c})) << "paths handled in this run are skipped";
}

TEST_F(DicomDBUploadsTest, AFileOfSeveralSeriesOffersItsOneUidEvenWhenItEndsInDigits)
{
    // The image keys are "1.2.300" and "1.2.301": cutting digits off them could not tell the UID.
    const QString stored = storage.moveFilesIntoStorage({writeSource(QStringLiteral("multi.dcm"))}).value(0);
    // Two series with the UID "1.2.30" give two images in one file, whose keys differ from the
    // UID, as the comment above says.
    ParsedDicomFile file = parsed(stored, QStringLiteral("1.2.30"));
    file.numberOfSeries = 2;
    ASSERT_TRUE(db->storeDicomElements(file));
    const QList<PendingImageUpload> uploads = db->fetchPendingUploads(5);
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads[0].imageObjectIDs.size(), 2);
    EXPECT_EQ(uploads[0].sopInstanceUIDs, QStringList{"1.2.30"});
}

TEST_F(DicomDBUploadsTest, ADatabaseOfTheFirstVersionGainsThePlainUidColumn)
{
    storeFile(QStringLiteral("A"));
    downgradeTo(1);
    // The database is closed before reopening, so the upgrade from version 1 runs on the new open.
    db.reset();
    db = openDatabase();
    EXPECT_EQ(scalar("PRAGMA user_version"), 6);
    const QList<PendingImageUpload> uploads = db->fetchPendingUploads(5);
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_TRUE(uploads[0].sopInstanceUIDs.isEmpty()) << "recorded before the column existed";
    storeFile(QStringLiteral("B"));
    // B is stored later, so it is the second upload; value(1) gives an empty upload if there is
    // none, and the comparison then fails.
    EXPECT_EQ(db->fetchPendingUploads(5).value(1).sopInstanceUIDs, QStringList{"B"});
}

TEST_F(DicomDBUploadsTest, FilesThatFailedBeforeComeAfterTheOthers)
{
    const QString failing = storeFile(QStringLiteral("F"));
    const QString fresh = storeFile(QStringLiteral("N"));
    setCreated(failing, 100);
    setCreated(fresh, 1);
    // An empty id list with a path marks the file by its path. The failed file is then offered
    // after fresh even though it is 100 seconds older.
    db->markUploadResults({}, failing, false);
    EXPECT_EQ(pathsOf(db->fetchPendingUploads(1)), QStringList{fresh});
    EXPECT_EQ(pathsOf(db->fetchPendingUploads(2)), (QStringList{fresh, failing}));
}

TEST_F(DicomDBUploadsTest, FilesWithoutAPathAreNeverOffered)
{
    storeFile(QStringLiteral("blank"));
    // A path of spaces only counts as blank.
    exec("UPDATE DicomImage SET pathString = '  ' WHERE sopInstanceUID = 'blank0'");
    EXPECT_TRUE(db->fetchPendingUploads(10).isEmpty());
}

TEST_F(DicomDBUploadsTest, PathsOutsideTheStorageFolderAreOfferedWithoutAFileToBeRecordedAsMissing)
{
    const struct {
        const char* name;
        const char* recordedPath;
    } cases[] = {
        {"absolute", "/etc/passwd"},
        {"climbing", "../../etc/passwd"},
        {"absolute inside but gone", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty image table, so exactly one upload is expected.
        exec("DELETE FROM DicomImage");
        const QString stored = storeFile(QStringLiteral("outside"));
        const QString recorded = c.recordedPath ? QString::fromLatin1(c.recordedPath) : root + QStringLiteral("/gone/0.dcm");
        // Rewrites the path of every row to the case's recorded value, which may point outside the
        // storage root or to a file that does not exist.
        exec("UPDATE DicomImage SET pathString = '" + recorded.toStdString() + "'");
        const QList<PendingImageUpload> uploads = db->fetchPendingUploads(10);
        ASSERT_EQ(uploads.size(), 1);
        EXPECT_EQ(uploads[0].storagePath, recorded);
        EXPECT_EQ(uploads[0].fileURL, QString()) << "nothing outside the storage folder is ever handed out";
        EXPECT_EQ(uploads[0].imageObjectIDs, keys("SELECT pk FROM DicomImage"));
        EXPECT_EQ(uploads[0].sopInstanceUIDs, QStringList{"outside"});
        // The upload records a candidate without its file as a failure, as for any missing file.
        EXPECT_EQ(db->markUploadResults(uploads[0].imageObjectIDs, uploads[0].storagePath, false), 1);
        EXPECT_EQ(db->failedImageCount(), 1);
        // Removes the file stored in this case, since its row now names another path.
        QFile::remove(root + QLatin1Char('/') + stored);
    }
}

TEST_F(DicomDBUploadsTest, OutcomesAreRecordedForEveryImageOfTheFile)
{
    const QString path = storeFile(QStringLiteral("M"), QStringLiteral("S"), QStringLiteral("R"), 3);
    const QList<qint64> ids = keys("SELECT pk FROM DicomImage ORDER BY pk");
    // One image of the file is marked in progress (state 3), and its series takes that state too.
    db->markImagesInProgress({ids[0]});
    EXPECT_EQ(column("SELECT syncState FROM Series"), QStringList{"3"});

    // A path with a single id records the outcome for all three images of that file, so 3 are
    // changed.
    EXPECT_EQ(db->markUploadResults({ids[0]}, path, true), 3);
    EXPECT_EQ(db->syncedImageCount(), 3);
    EXPECT_EQ(column("SELECT syncState FROM Series UNION ALL SELECT syncState FROM Study"), (QStringList{"1", "1"}));
    EXPECT_EQ(scalar("SELECT count(*) FROM DicomImage WHERE uploadDate IS NOT NULL"), 3);

    // A later failure clears the upload date of an image uploaded before.
    EXPECT_EQ(db->markUploadResults({ids[1]}, std::nullopt, false), 1);
    EXPECT_EQ(column("SELECT syncState || ':' || ifnull(uploadDate, 'none') FROM DicomImage WHERE pk = " + QByteArray::number(ids[1])),
              QStringList{"2:none"});
    // One failed image makes the series failed (2).
    EXPECT_EQ(column("SELECT syncState FROM Series"), QStringList{"2"});
    // One post for each of the three calls that changed something.
    EXPECT_EQ(postedSoFar(), 3);
}

TEST_F(DicomDBUploadsTest, NothingToRecordWritesAndPostsNothing)
{
    storeFile(QStringLiteral("X"));
    // A blank path with no ids matches nothing.
    EXPECT_EQ(db->markUploadResults({}, QStringLiteral("  "), true), 0);
    EXPECT_EQ(db->markUploadResults({9999}, std::nullopt, true), 0) << "an image deleted meanwhile";
    db->markImagesInProgress({});
    EXPECT_EQ(db->recoverInProgressImages(), InProgressRecovery{});
    EXPECT_EQ(db->reconcileUploadCandidates({}), 0);
    EXPECT_EQ(postedSoFar(), 0);
}

TEST_F(DicomDBUploadsTest, ARecordThatCannotBeSavedThrowsAndChangesNothing)
{
    const QString path = storeFile(QStringLiteral("X"));
    const QList<qint64> ids = keys("SELECT pk FROM DicomImage");
    // Marked in progress before the trigger, so recovery and reconciliation would have rows to
    // change.
    db->markImagesInProgress(ids);
    EXPECT_EQ(postedSoFar(), 1);
    // From here on, any update of syncState on DicomImage is aborted by SQLite, which every case
    // below needs to do.
    exec("CREATE TRIGGER refuse BEFORE UPDATE OF syncState ON DicomImage BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    const struct {
        const char* name;
        std::function<void()> write;
    } cases[] = {
        {"upload result", [&] { db->markUploadResults({}, path, true); }},
        {"in progress", [&] { db->markImagesInProgress(ids); }},
        {"recovery", [&] { db->recoverInProgressImages(); }},
        {"reconciliation", [&] { db->reconcileUploadCandidates(ids); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.write();
            // Reached only if the write returned without throwing.
            ADD_FAILURE() << "saved";
        } catch (const GatewayDatabaseError& error) {
            EXPECT_EQ(error.kind(), GatewayDatabaseError::Kind::saveFailed);
        }
    }
    // The failing writes left no image synced, the series still in progress, and posted nothing
    // more.
    EXPECT_EQ(db->syncedImageCount(), 0);
    EXPECT_EQ(column("SELECT syncState FROM Series"), QStringList{"3"});
    EXPECT_EQ(postedSoFar(), 1);
}

TEST_F(DicomDBUploadsTest, ImagesLeftInProgressWaitAgain)
{
    storeFile(QStringLiteral("A"), QStringLiteral("S1"));
    storeFile(QStringLiteral("B"), QStringLiteral("S2"));
    storeFile(QStringLiteral("C"), QStringLiteral("S2"));
    const QList<qint64> ids = keys("SELECT pk FROM DicomImage ORDER BY pk");
    db->markImagesInProgress(ids);
    // C, the third image, is synced; A and B stay in progress.
    db->markUploadResults({ids[2]}, std::nullopt, true);

    // Only listed images still in progress go back to state 0. C keeps 1, and A, not listed, keeps
    // 3.
    EXPECT_EQ(db->reconcileUploadCandidates({ids[1], ids[2]}), 1) << "the synced image is left alone";
    EXPECT_EQ(column("SELECT syncState FROM DicomImage ORDER BY pk"), (QStringList{"3", "0", "1"}));

    // Recovery then returns A to 0; a second call finds nothing left in progress.
    EXPECT_EQ(db->recoverInProgressImages(), (InProgressRecovery{1, 1, 1, true}));
    EXPECT_EQ(column("SELECT syncState FROM DicomImage ORDER BY pk"), (QStringList{"0", "0", "1"}));
    EXPECT_EQ(db->recoverInProgressImages(), InProgressRecovery{});
}

TEST_F(DicomDBUploadsTest, ChangesArePostedOnTheGuiThreadAfterTheSave)
{
    storeFile(QStringLiteral("A"));
    const QList<qint64> ids = keys("SELECT pk FROM DicomImage");
    QThread* postedOn = nullptr;
    notifications.addObserver(NotificationNames::localSyncStateChanged, &context,
                              [&postedOn](const QVariantMap&) { postedOn = QThread::currentThread(); });
    std::thread worker([&] { db->markImagesInProgress(ids); });
    // Joined before postedSoFar, so the post from the worker is already queued when the events are
    // processed.
    worker.join();
    EXPECT_EQ(postedSoFar(), 1);
    EXPECT_EQ(postedOn, QCoreApplication::instance()->thread());
}

TEST_F(DicomDBUploadsTest, AChangeStillQueuedWhenTheDatabaseClosesIsDropped)
{
    storeFile(QStringLiteral("A"));
    db->markImagesInProgress(keys("SELECT pk FROM DicomImage"));
    // Nothing is processed before the reset, so the queued post must not reach the observer
    // afterwards.
    db.reset();   // its owner may destroy the notification centre next
    EXPECT_EQ(postedSoFar(), 0);
}

TEST_F(DicomDBUploadsTest, UploadStatesDoNotWaitForTheDiskWhileEveryOtherCommitStillDoes)
{
    const QString path = storeFile(QStringLiteral("X"));
    const QList<qint64> ids = keys("SELECT pk FROM DicomImage");
    const auto synchronous = [this] {
        return db->perform([](SQLite::Database& database) { return database.execAndGet("PRAGMA synchronous").getInt(); });
    };
    constexpr int full = 2;
    // The setting is read only between calls. Whatever the upload state writes use inside, each
    // must leave the connection at FULL, also after a write that threw.
    ASSERT_EQ(synchronous(), full);
    db->markImagesInProgress(ids);
    EXPECT_EQ(synchronous(), full);
    EXPECT_EQ(db->markUploadResults(ids, path, true), 1);
    EXPECT_EQ(synchronous(), full);
    // Also after such a write failed.
    exec("CREATE TRIGGER refuse BEFORE UPDATE OF syncState ON DicomImage BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_THROW(db->markImagesInProgress(ids), GatewayDatabaseError);
    EXPECT_EQ(synchronous(), full);
    EXPECT_THROW(db->markUploadResults(ids, path, false), GatewayDatabaseError);
    EXPECT_EQ(synchronous(), full);
    // Only the successful write at the start left an image synced.
    EXPECT_EQ(db->syncedImageCount(), 1);
}

// The states of a series and its study follow each upload's change by looking up their children's
// states, not by counting them: every mix of the other images' stored values, odd ones included,
// gives what a full count gives.
TEST_F(DicomDBUploadsTest, ParentStatesAfterEachUploadChangeAgreeWithAFullCount)
{
    const struct {
        const char* name;
        std::vector<std::string> others;   // stored values of the series' other images
    } cases[] = {
        {"no other image", {}},
        {"others synced", {"1", "1"}},
        {"another without a state", {"1", "NULL"}},
        {"another not synced", {"0", "1"}},
        {"another failed", {"2", "1"}},
        {"another in progress", {"3", "2"}},
        {"a value the states do not know", {"7", "1"}},
        {"a text value", {"'1x'", "1"}},
        {"a fractional value", {"1.5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty Study table before storing its own files.
        exec("DELETE FROM Study");
        const QString path = storeFile(QStringLiteral("U"), QStringLiteral("S"), QStringLiteral("R"));
        // U is the only image at this point, so this is its key.
        const qint64 image = scalar("SELECT pk FROM DicomImage");
        for (std::size_t i = 0; i < c.others.size(); ++i) {
            storeFile(QStringLiteral("O%1").arg(i), QStringLiteral("S"), QStringLiteral("R"));
            // Values are written straight into the table, bypassing the database code, including
            // ones no state defines.
            exec("UPDATE DicomImage SET syncState = " + c.others[i] + " WHERE pk = (SELECT max(pk) FROM DicomImage)");
        }
        storeFile(QStringLiteral("T"), QStringLiteral("S"), QStringLiteral("R2"));   // a second series of the study
        exec("UPDATE DicomImage SET syncState = 1 WHERE pk = (SELECT max(pk) FROM DicomImage)");
        db->backfillSyncStates(true);   // the states written behind the database's back, counted once

        const std::vector<std::function<void()>> changes{
            [&] { db->markImagesInProgress({image}); },
            [&] { db->markUploadResults({image}, path, true); },
            [&] { db->markUploadResults({image}, path, false); },
            [&] { db->markUploadRefused({image}, path); },
            [&] { db->markUploadResults({image}, path, true); },
        };
        int step = 0;
        for (const std::function<void()>& change : changes) {
            change();
            // A true result means the full count found a parent state that differs from what the
            // change left.
            EXPECT_FALSE(db->backfillSyncStates(false)) << "a full count changes a state after change " << step;
            ++step;
        }
    }
}

TEST_F(DicomDBUploadsTest, ADatabaseOfTheFourthVersionGainsTheIndexesOfChildStates)
{
    storeFile(QStringLiteral("A"));
    // Downgrading to version 4 takes away the two child-state indexes, which reopening must add
    // again.
    downgradeTo(4);
    db.reset();
    db = openDatabase();
    EXPECT_EQ(scalar("PRAGMA user_version"), 6);
    EXPECT_EQ(column("SELECT name FROM sqlite_master WHERE name IN ('ImageBySeriesAndState', 'SeriesByStudyAndState') "
                     "ORDER BY name"),
              (QStringList{"ImageBySeriesAndState", "SeriesByStudyAndState"}));
    const qint64 image = scalar("SELECT pk FROM DicomImage");
    db->markImagesInProgress({image});
    // After the upgrade, the series and study still follow an image marked in progress.
    EXPECT_EQ(column("SELECT syncState FROM Series UNION ALL SELECT syncState FROM Study"), (QStringList{"3", "3"}));
}
