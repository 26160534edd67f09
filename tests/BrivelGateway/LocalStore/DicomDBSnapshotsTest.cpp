/*
 * Checks the study and series snapshots that the local store lists: their order, the ids they are
 * listed and looked up by, and the image counts and sync states they carry. Each test stores files
 * through the shared fixture, then rewrites columns with SQL to set dates, series numbers, states
 * or missing UIDs. It then compares what fetchLocalStudySnapshots and fetchLocalSeriesSnapshots
 * return.
 */
#include "BrivelGateway/LocalStore/LocalObjectID.h"
#include "tests/BrivelGateway/LocalStore/DicomDBFixture.h"

namespace {

// No helpers of its own. It uses storeFile, exec and db from the shared fixture.
class DicomDBSnapshotsTest : public DicomDBFixture {};

// The parameter is an abbreviated template, so this works for any snapshot list whose elements
// have an id. The ids are kept in the list's order, so comparisons check order too.
QStringList idsOf(const auto& snapshots)
{
    QStringList ids;
    for (const auto& snapshot : snapshots)
        ids << snapshot.id;
    return ids;
}

} // namespace

TEST_F(DicomDBSnapshotsTest, StudiesAreListedNewestFirstWithTheirImagesAndState)
{
    storeFile(QStringLiteral("A1"), QStringLiteral("STUDY-A"), QStringLiteral("SA"), 2);
    storeFile(QStringLiteral("B1"), QStringLiteral("STUDY-B"));
    // The UID is stored with spaces around it. The snapshot's id and studyInstanceUID are expected
    // trimmed, and the lookup by the trimmed form must still find the series.
    storeFile(QStringLiteral("C1"), QStringLiteral(" STUDY-C "));
    exec("UPDATE Study SET acquisitionDate = NULL, createDate = 100 WHERE studyInstanceUID = 'STUDY-A'");
    // STUDY-B's createDate of 200 is newer than STUDY-A's 100, so B comes before A.
    exec("UPDATE Study SET acquisitionDate = NULL, createDate = 200 WHERE studyInstanceUID = 'STUDY-B'");
    exec("UPDATE Study SET acquisitionDate = 50 WHERE studyInstanceUID = ' STUDY-C '");
    // One frame of STUDY-A is synced (1) and the other failed (2). The study is then expected to
    // report failed.
    exec("UPDATE DicomImage SET syncState = 1 WHERE sopInstanceUID = 'A10' AND frameID = 0");
    exec("UPDATE DicomImage SET syncState = 2 WHERE sopInstanceUID = 'A10' AND frameID = 1");

    const QList<LocalStudySnapshot> studies = db->fetchLocalStudySnapshots();
    EXPECT_EQ(idsOf(studies), (QStringList{"STUDY-C", "STUDY-B", "STUDY-A"}));
    ASSERT_EQ(studies.size(), 3);
    EXPECT_EQ(studies[0].studyInstanceUID, QStringLiteral("STUDY-C"));
    // studies[2] is STUDY-A. Its image count is 2 because each frame counts as one image.
    EXPECT_EQ(studies[2].imageCount, 2);
    EXPECT_EQ(studies[2].syncState, qint16(SyncState::failed));
    EXPECT_EQ(studies[2].patientName, QStringLiteral("Doe^Jane"));
    EXPECT_EQ(db->fetchLocalSeriesSnapshots(QStringLiteral("STUDY-C")).size(), 1) << "found by the trimmed UID";
}

TEST_F(DicomDBSnapshotsTest, RecordsWithoutAUidGetALocalIdThatFindsThemAgain)
{
    // The UIDs are removed after storing: NULL for the study and empty for the series. Both are
    // expected to get a local object id in their place.
    storeFile(QStringLiteral("A1"), QStringLiteral("S"), QStringLiteral("R"));
    exec("UPDATE Study SET studyInstanceUID = NULL");
    exec("UPDATE Series SET seriesInstanceUID = ''");
    const QList<LocalStudySnapshot> studies = db->fetchLocalStudySnapshots();
    ASSERT_EQ(studies.size(), 1);
    EXPECT_TRUE(LocalObjectID::looksLikeObjectID(studies[0].id)) << studies[0].id.toStdString();
    // The study's local id works as a lookup key, just like a UID would.
    const QList<LocalSeriesSnapshot> series = db->fetchLocalSeriesSnapshots(studies[0].id);
    ASSERT_EQ(series.size(), 1);
    EXPECT_TRUE(LocalObjectID::looksLikeObjectID(series[0].id));

    // A local id of a series does not name a study.
    EXPECT_TRUE(db->fetchLocalSeriesSnapshots(series[0].id).isEmpty());
    // The two local ids are enough to delete the series, and the whole LocalDeleteResult is
    // compared.
    EXPECT_EQ(db->deleteLocalSeries(studies[0].id, {series[0].id}), (LocalDeleteResult{1, 1, 0}));
}

TEST_F(DicomDBSnapshotsTest, SeriesAreOrderedByNumberThenNewestFirst)
{
    // Each name becomes its own series in study S. Its UID is the name with '0' appended, as the
    // UPDATEs below show.
    for (const char* series : {"two", "ten", "none", "three-old", "three-new"})
        storeFile(QStringLiteral("I-") + QLatin1String(series), QStringLiteral("S"), QLatin1String(series));
    exec("UPDATE Series SET seriesNumber = 2 WHERE seriesInstanceUID = 'two0'");
    exec("UPDATE Series SET seriesNumber = 10 WHERE seriesInstanceUID = 'ten0'");
    exec("UPDATE Series SET seriesNumber = NULL WHERE seriesInstanceUID = 'none0'");
    exec("UPDATE Series SET seriesNumber = 3, createDate = 10 WHERE seriesInstanceUID = 'three-old0'");
    exec("UPDATE Series SET seriesNumber = 3, createDate = 20 WHERE seriesInstanceUID = 'three-new0'");
    // A NULL series number sorts first, then numbers ascend (2, 3, 10). The two series numbered 3
    // are ordered by createDate, 20 before 10.
    EXPECT_EQ(idsOf(db->fetchLocalSeriesSnapshots(QStringLiteral("S"))),
              (QStringList{"none0", "two0", "three-new0", "three-old0", "ten0"}));
}

TEST_F(DicomDBSnapshotsTest, AStudyWithoutSeriesHasNoImagesAndWaits)
{
    storeFile(QStringLiteral("A1"), QStringLiteral("S"));
    // All series are removed, but the study row stays.
    exec("DELETE FROM Series");
    const QList<LocalStudySnapshot> studies = db->fetchLocalStudySnapshots();
    ASSERT_EQ(studies.size(), 1);
    EXPECT_EQ(studies[0].imageCount, 0);
    // A study with no series counts no images and is in state 0, as if waiting. An unknown study
    // id gives an empty list, not an error.
    EXPECT_EQ(studies[0].syncState, 0);
    EXPECT_TRUE(db->fetchLocalSeriesSnapshots(QStringLiteral("unknown")).isEmpty());
}
