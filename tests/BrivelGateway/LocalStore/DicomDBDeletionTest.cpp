/*
 * Tests the deletion paths of `DicomDB`: deleting studies, deleting series, pruning synced images
 * and removing unreferenced files. Every test seeds rows and stored files through the fixture's
 * `storeFile`, then checks the returned result, `totalCounts` and which files still exist under
 * the storage folder. Failures are simulated with SQLite triggers, which must leave both rows and
 * files untouched.
 */
#include "BrivelGateway/Events/NotificationNames.h"
#include "tests/BrivelGateway/LocalStore/DicomDBFixture.h"

#include <QCoreApplication>

#include <functional>

namespace {

class DicomDBDeletionTest : public DicomDBFixture {
protected:
    // Takes a path relative to the storage folder, as `storeFile` returns it.
    bool exists(const QString& relative) { return QFile::exists(root + QLatin1Char('/') + relative); }
};

} // namespace

TEST_F(DicomDBDeletionTest, DeletingStudiesRemovesTheirRecordsAndFiles)
{
    const QString a = storeFile(QStringLiteral("A"), QStringLiteral("STUDY-A"));
    const QString b = storeFile(QStringLiteral("B"), QStringLiteral("STUDY-B"));
    // The four IDs are trimmed, the empty one is dropped and the duplicate is merged, leaving two:
    // `STUDY-A`, which is removed, and `missing`, which is not found.
    EXPECT_EQ(db->deleteLocalStudy({QStringLiteral(" STUDY-A"), QStringLiteral("STUDY-A"), QString(), QStringLiteral("missing")}),
              (LocalDeleteResult{2, 1, 1}));
    EXPECT_EQ(db->totalCounts(), (DicomDB::Counts{1, 1, 1}));
    EXPECT_FALSE(exists(a));
    EXPECT_TRUE(exists(b));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/10000")).isDir()) << "folders stay";
    // A whitespace-only ID counts as no ID, so the result is the default one.
    EXPECT_EQ(db->deleteLocalStudy({QStringLiteral("  ")}), LocalDeleteResult{});
}

TEST_F(DicomDBDeletionTest, AFileStillReferredToStays)
{
    const QString a = storeFile(QStringLiteral("A"), QStringLiteral("STUDY-A"));
    storeFile(QStringLiteral("B"), QStringLiteral("STUDY-B"));
    // Points every image row at A's file; B's row still refers to it after study A is deleted, so
    // the file must not be removed.
    exec("UPDATE DicomImage SET pathString = '" + a.toStdString() + "'");   // one file recorded twice
    db->deleteLocalStudy({QStringLiteral("STUDY-A")});
    EXPECT_TRUE(exists(a));
}

TEST_F(DicomDBDeletionTest, DeletingSeriesKeepsTheStudy)
{
    const QString one = storeFile(QStringLiteral("A"), QStringLiteral("S"), QStringLiteral("R1"));
    storeFile(QStringLiteral("B"), QStringLiteral("S"), QStringLiteral("R2"));
    // A blank study ID matches nothing, so both series come back unremoved. The stored series IDs
    // carry the "0" suffix, for example "R1" is recorded as "R10".
    EXPECT_EQ(db->deleteLocalSeries(QStringLiteral(" "), {QStringLiteral("R10"), QStringLiteral("R20")}),
              (LocalDeleteResult{2, 0, 2}));
    EXPECT_EQ(db->deleteLocalSeries(QStringLiteral("S"), {QStringLiteral("R10"), QStringLiteral("R10 "), QStringLiteral("nope")}),
              (LocalDeleteResult{2, 1, 1}));
    EXPECT_FALSE(exists(one));
    // Removing the last series keeps the study row, as the (1, 0, 0) counts show.
    EXPECT_EQ(db->deleteLocalSeries(QStringLiteral("S"), {QStringLiteral("R20")}), (LocalDeleteResult{1, 1, 0}));
    EXPECT_EQ(db->totalCounts(), (DicomDB::Counts{1, 0, 0}));
}

TEST_F(DicomDBDeletionTest, ADeleteThatCannotBeSavedThrowsAndRemovesNothing)
{
    const QString a = storeFile(QStringLiteral("A"), QStringLiteral("STUDY-A"), QStringLiteral("R"));
    // Marks the image as synced before the cutoff used by the "prune" case, so that pruning
    // reaches the delete and hits the triggers.
    exec("UPDATE DicomImage SET syncState = 1, uploadDate = 1000");
    exec("CREATE TRIGGER refuseStudy BEFORE DELETE ON Study BEGIN SELECT RAISE(ABORT, 'read only'); END");
    exec("CREATE TRIGGER refuseSeries BEFORE DELETE ON Series BEGIN SELECT RAISE(ABORT, 'read only'); END");
    const struct {
        const char* name;
        std::function<void()> remove;
    } cases[] = {
        {"study", [this] { db->deleteLocalStudy({QStringLiteral("STUDY-A")}); }},
        {"series", [this] { db->deleteLocalSeries(QStringLiteral("STUDY-A"), {QStringLiteral("R0")}); }},
        {"prune", [this] { db->pruneSyncedImages(QDateTime::fromSecsSinceEpoch(2000)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each call must throw and keep the file, which shows that no file is removed before the
        // record deletion has been saved.
        EXPECT_THROW(c.remove(), GatewayDatabaseError);
        EXPECT_TRUE(exists(a));
        EXPECT_EQ(db->totalCounts(), (DicomDB::Counts{1, 1, 1}));
    }
}

TEST_F(DicomDBDeletionTest, PruningRemovesImagesUploadedBeforeTheCutoffAndWhatIsLeftEmpty)
{
    const QString old = storeFile(QStringLiteral("OLD"), QStringLiteral("S1"));
    const QString recent = storeFile(QStringLiteral("NEW"), QStringLiteral("S2"));
    const QString undated = storeFile(QStringLiteral("UNDATED"), QStringLiteral("S3"));
    // Uploads are set at 1000 and 5000 seconds, and one has no date. A cutoff of 500 prunes
    // nothing; 2000 prunes only `OLD`; the undated image is never pruned.
    exec("UPDATE DicomImage SET syncState = 1, uploadDate = 1000 WHERE sopInstanceUID = 'OLD0'");
    exec("UPDATE DicomImage SET syncState = 1, uploadDate = 5000 WHERE sopInstanceUID = 'NEW0'");
    exec("UPDATE DicomImage SET syncState = 1, uploadDate = NULL WHERE sopInstanceUID = 'UNDATED0'");
    int posted = 0;
    QObject context;
    notifications.addObserver(NotificationNames::localSyncStateChanged, &context, [&posted](const QVariantMap&) { ++posted; });

    EXPECT_EQ(db->pruneSyncedImages(QDateTime::fromSecsSinceEpoch(500)), LocalPruneResult{});
    // Lets any queued notification reach the observer before `posted` is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(posted, 0);

    EXPECT_EQ(db->pruneSyncedImages(QDateTime::fromSecsSinceEpoch(2000)), (LocalPruneResult{1, 1, 1, 1, 1, 0}));
    QCoreApplication::processEvents();
    EXPECT_EQ(posted, 1);
    EXPECT_FALSE(exists(old));
    EXPECT_TRUE(exists(recent));
    EXPECT_TRUE(exists(undated));
    EXPECT_EQ(db->totalCounts(), (DicomDB::Counts{2, 2, 2}));
}

TEST_F(DicomDBDeletionTest, OnlyFilesInsideTheStorageFolderAreEverRemoved)
{
    const QString outside = writeSource(QStringLiteral("keep-me.dcm"));
    const QString inside = storeFile(QStringLiteral("A"));
    exec("DELETE FROM DicomImage");
    // An absolute path outside the root and a relative path that climbs out of it are both
    // ignored. Only the file inside, left unreferenced by the `DELETE`, is removed and counted.
    EXPECT_EQ(db->removeUnreferencedFiles({outside, QStringLiteral("../incoming/keep-me.dcm"), inside}), 1);
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_FALSE(exists(inside));
}
