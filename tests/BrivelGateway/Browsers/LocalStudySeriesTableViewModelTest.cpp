#include "BrivelGateway/Browsers/LocalStudySeriesTableViewModel.h"

#include "BrivelGateway/App/RecordCounters.h"
#include "tests/BrivelGateway/Browsers/LocalBrowserFixture.h"
#include "tests/support/AwaitTask.h"

#include <QSignalSpy>

namespace {

using SeriesRow = LocalStudySeriesRow;

class LocalStudySeriesTableViewModelTest : public LocalBrowserFixture {
protected:
    // A study of three series numbered 3, 1 and 2, and another study of one series.
    void SetUp() override
    {
        // Imported in the order 3, 1, 2, so a listing in import order could not pass as one sorted
        // by number.
        for (const int number : {3, 1, 2}) {
            DicomFixture fixture;
            fixture.studyInstanceUid = QStringLiteral("1.2.826.7");
            fixture.seriesInstanceUid = QStringLiteral("1.2.826.7.") + QString::number(number);
            fixture.sopInstanceUid = fixture.seriesInstanceUid + QStringLiteral(".1");
            importImage(fixture, fixture.sopInstanceUid);
            // The stored series is found by its UID followed by "0", the same form the listed row
            // IDs take below.
            exec("UPDATE Series SET seriesNumber = " + std::to_string(number) + " WHERE seriesInstanceUID = '"
                 + fixture.seriesInstanceUid.toStdString() + "0'");   // keyed by its place in the file too
        }
        importStudy(QStringLiteral("1.2.826.8"), QStringLiteral("Other^Study"));
    }
    static LocalStudySeriesContext study(const QString& id)
    {
        // Only the first two places take the given ID; the third keeps the real study UID, so a
        // blank ID is tried next to a valid UID.
        return {id, id, QStringLiteral("1.2.826.7"), QStringLiteral("Doe^Jane"), QStringLiteral("PAT-0001"), QStringLiteral("--")};
    }
    static QStringList idsOf(const QList<SeriesRow>& rows)
    {
        QStringList ids;
        for (const SeriesRow& row : rows)
            ids << row.id;
        return ids;
    }
};

} // namespace

TEST_F(LocalStudySeriesTableViewModelTest, TheStudysSeriesAreListedByNumberAndSearched)
{
    LocalStudySeriesTableViewModel model(study(QStringLiteral("1.2.826.7")), services());
    awaitTask(model.reload());
    // The store keys a series by its UID and its place in the file.
    EXPECT_EQ(idsOf(model.filteredRows()), (QStringList{"1.2.826.7.10", "1.2.826.7.20", "1.2.826.7.30"}));
    ASSERT_EQ(model.filteredRows().size(), 3);
    EXPECT_EQ(model.filteredRows().at(0).seriesNumberDisplay, QStringLiteral("1"));
    EXPECT_EQ(model.filteredRows().at(0).imageCount, 1);

    model.setSortOrder({{SeriesRow::Field::seriesNumberSort, Qt::DescendingOrder}});
    EXPECT_EQ(idsOf(model.filteredRows()), (QStringList{"1.2.826.7.30", "1.2.826.7.20", "1.2.826.7.10"}));
    // Search ignores case and the leading space and matches across fields; the UID part only
    // matches ".20", whose UID starts with "1.2.826.7.2".
    model.setSearchText(QStringLiteral(" CT Not Synced 1.2.826.7.2"));   // modality, state and UID in a row
    EXPECT_EQ(idsOf(model.filteredRows()), QStringList{"1.2.826.7.20"});
}

TEST_F(LocalStudySeriesTableViewModelTest, SeriesAreDeletedOnlyAmongTheStudysOwn)
{
    LocalStudySeriesTableViewModel model(study(QStringLiteral("1.2.826.7")), services());
    awaitTask(model.reload());
    QList<SeriesRow> selected = {model.allRows().at(0)};
    SeriesRow foreign = selected.first();
    // A copy of an own row whose ID belongs to the other study, so it must fail as the study's own
    // series.
    foreign.id = QStringLiteral("1.2.826.8.10");   // a series of the other study
    selected << foreign;

    awaitTask(model.deleteSelectedSeries(selected));
    EXPECT_EQ(model.lastError(), QStringLiteral("Deleted 1 of 2 selected series. 1 failed."));
    EXPECT_EQ(idsOf(model.allRows()), (QStringList{"1.2.826.7.20", "1.2.826.7.30"}));
    // Four series were stored; only the first study's series 1 is gone.
    EXPECT_EQ(scalar("SELECT count(*) FROM Series"), 3) << "the other study's series stays";
    awaitTask(appState.counters()->refreshCounts());
    // After a refresh the counters agree with the three series left.
    EXPECT_EQ(appState.counters()->receivedSeriesCount(), 3);
}

TEST_F(LocalStudySeriesTableViewModelTest, AStudyWithoutAnIdListsNothingAndDeletesNothing)
{
    LocalStudySeriesTableViewModel whole(study(QStringLiteral("1.2.826.7")), services());
    awaitTask(whole.reload());
    LocalStudySeriesTableViewModel model(study(QStringLiteral("  ")), services());
    awaitTask(model.reload());
    EXPECT_TRUE(model.allRows().isEmpty());
    // A blank ID still completes the load and stamps the refresh time, with no rows.
    EXPECT_TRUE(model.lastUpdatedAt());
    awaitTask(appState.counters()->refreshCounts());
    // Counting only starts after the refresh, so just changes caused by the deletion below are
    // seen.
    QSignalSpy counted(appState.counters(), &RecordCounters::changed);

    awaitTask(model.deleteSelectedSeries(whole.allRows()));
    EXPECT_EQ(model.lastError(), QStringLiteral("Failed to delete the selected series."));
    EXPECT_EQ(scalar("SELECT count(*) FROM Series"), 4);
    // Lets any queued signal reach the spy before counting that none came.
    QCoreApplication::processEvents();
    EXPECT_EQ(counted.count(), 0);

    // An empty selection fails with its own message, before any ID is looked at.
    awaitTask(model.deleteSelectedSeries({}));
    EXPECT_EQ(model.lastError(), QStringLiteral("No series selected for deletion."));
}
