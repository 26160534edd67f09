/*
 * Tests the study table's view model against studies imported through the shared local-browser
 * fixture. Each test fills the store and awaits reload so the model reads it. It then checks the
 * rows, the search and sort applied to them, deletion and its effect on the dashboard counters,
 * and what happens when a load or delete overlaps another or fails. The model reads nothing until
 * reload is awaited, so every test reloads before it looks at rows.
 */
#include "BrivelGateway/Browsers/BrivelGatewayLocalStudyTableViewModel.h"

#include "BrivelGateway/App/RecordCounters.h"
#include "tests/BrivelGateway/Browsers/LocalBrowserFixture.h"
#include "tests/support/AwaitTask.h"

#include <QSignalSpy>


namespace {

using Row = BrivelGatewayLocalStudyRow;
using Field = Row::Field;

// A fresh model is built on the fixture's services for each test, so no rows, search text, sort
// order or error carries over between tests.
class BrivelGatewayLocalStudyTableViewModelTest : public LocalBrowserFixture {
protected:
    BrivelGatewayLocalStudyTableViewModel model{services()};

    // Patient names in the rows' order, as displayed: the name's parts are joined by a space, so
    // "Older^Ann" comes back as "Older Ann".
    static QStringList patientsOf(const QList<Row>& rows)
    {
        QStringList names;
        for (const Row& row : rows)
            names << row.patientName;
        return names;
    }
    // Names of the rows after the search and sort are applied, unlike allRows, which holds
    // everything the last load read.
    QStringList shown() const { return patientsOf(model.filteredRows()); }
    // Rows are picked in the order the IDs are given and duplicates are kept, so {a, b, c, b}
    // yields four rows with B twice; an ID missing from allRows adds nothing.
    QList<Row> rowsWithIDs(const QStringList& ids) const
    {
        QList<Row> rows;
        for (const QString& id : ids) {
            for (const Row& row : model.allRows()) {
                if (row.id == id)
                    rows << row;
            }
        }
        return rows;
    }
    // The dashboard's counters once their refreshes settled.
    qint64 countedStudies()
    {
        // The refresh is awaited before reading, so the count reflects the store after any
        // deletion just done.
        awaitTask(appState.counters()->refreshCounts());
        return appState.counters()->receivedStudiesCount();
    }
};

} // namespace

TEST_F(BrivelGatewayLocalStudyTableViewModelTest, AReloadListsTheStoredStudiesNewestFirst)
{
    // The older study is imported first yet listed second, so the order comes from the acquisition
    // date and not from the order of import.
    importStudy(QStringLiteral("1.2.826.1"), QStringLiteral("Older^Ann"), 2, QStringLiteral("20250301"));
    importStudy(QStringLiteral("1.2.826.2"), QStringLiteral("Newer^Bob"), 1, QStringLiteral("20260301"));
    EXPECT_TRUE(model.allRows().isEmpty()) << "nothing is read before the first reload";
    EXPECT_FALSE(model.lastUpdatedAt());

    // The spy is set up before the reload so it catches both the change that shows loading and the
    // one that ends it.
    QSignalSpy changed(&model, &LocalTableViewModel::changed);
    awaitTask(model.reload());
    EXPECT_EQ(patientsOf(model.allRows()), (QStringList{"Newer Bob", "Older Ann"}));
    EXPECT_EQ(shown(), patientsOf(model.allRows()));
    ASSERT_EQ(model.allRows().size(), 2);
    const Row& older = model.allRows().at(1);
    EXPECT_EQ(older.id, QStringLiteral("1.2.826.1"));
    EXPECT_EQ(older.imageCount, 2);
    EXPECT_EQ(older.syncStateDisplay, QStringLiteral("Not Synced"));
    EXPECT_EQ(older.modality, QStringLiteral("CT"));
    // A study with no accession number displays "--".
    EXPECT_EQ(older.accessionNumber, QStringLiteral("--"));
    // The time of the load is read from the fixture's clock, which gives this fixed value here.
    EXPECT_EQ(model.lastUpdatedAt(), QDateTime::fromSecsSinceEpoch(1, Qt::UTC));
    EXPECT_FALSE(model.lastError());
    EXPECT_FALSE(model.isLoading());
    EXPECT_GE(changed.count(), 2) << "loading shown, then done";
}

TEST_F(BrivelGatewayLocalStudyTableViewModelTest, SearchIsTrimmedCaseBlindAndRunsAcrossNeighbouringFields)
{
    importStudy(QStringLiteral("1.2.826.10"), QStringLiteral("Smith^Alice"));
    importStudy(QStringLiteral("1.2.826.20"), QStringLiteral("Jones^Bert"));
    // A name of spaces only displays as "--", as the search cases below expect.
    importStudy(QStringLiteral("1.2.826.30"), QStringLiteral("   "));
    // Only the second study's images are marked synced, so its row reads "Synced" and the other
    // two read "Not Synced".
    exec("UPDATE DicomImage SET syncState = 1 WHERE sopInstanceUID LIKE '1.2.826.20.%'");
    awaitTask(model.reload());

    const struct {
        const char* query;
        QStringList patients;
    } cases[] = {
        {"", {"Smith Alice", "Jones Bert", "--"}},
        {"  SMITH  ", {"Smith Alice"}},
        {"ct synced", {"Jones Bert"}},            // the end of the modality, one space, the sync state
        {"ct not synced", {"Smith Alice", "--"}},
        {"--", {"--", "Smith Alice", "Jones Bert"}},   // every row has a blank accession number
        {"1.2.826.30", {"--"}},                   // the study UID is searched
        {"20260101", {}},                         // the date is not
        {"   ", {"Smith Alice", "Jones Bert", "--"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        model.setSearchText(QString::fromUtf8(c.query));
        // Both lists are sorted before comparing, so each case checks which rows match and not
        // their order.
        QStringList expected = c.patients;
        QStringList actual = shown();
        expected.sort();
        actual.sort();
        EXPECT_EQ(actual, expected);
    }
}

TEST_F(BrivelGatewayLocalStudyTableViewModelTest, ColumnsSortTextsLikeAFileBrowserAndMissingDatesLowest)
{
    // The names differ in case and carry numbers, so a natural sort must put 9 before 10 before
    // 100 whatever their case.
    importStudy(QStringLiteral("1.2.826.1"), QStringLiteral("patient 10"), 1, QStringLiteral("20240101"));
    importStudy(QStringLiteral("1.2.826.2"), QStringLiteral("Patient 9"), 3, QStringLiteral("20250101"));
    importStudy(QStringLiteral("1.2.826.3"), QStringLiteral("PATIENT 100"), 2, QStringLiteral("20230101"));
    // The third study loses its date: it sorts last when newest comes first, first when oldest
    // comes first, and displays "--".
    exec("UPDATE Study SET acquisitionDate = NULL WHERE studyInstanceUID = '1.2.826.3'");
    awaitTask(model.reload());

    const struct {
        const char* name;
        QList<LocalSortKey<Field>> order;
        QStringList patients;
    } cases[] = {
        {"newest first, undated last", BrivelGatewayLocalStudyTableViewModel::defaultSortOrder(),
         {"Patient 9", "patient 10", "PATIENT 100"}},
        {"oldest first, undated first", {{Field::acquisitionDateSortKey, Qt::AscendingOrder}},
         {"PATIENT 100", "patient 10", "Patient 9"}},
        {"names by their numbers, whatever the case", {{Field::patientName, Qt::AscendingOrder}},
         {"Patient 9", "patient 10", "PATIENT 100"}},
        {"names descending", {{Field::patientName, Qt::DescendingOrder}}, {"PATIENT 100", "patient 10", "Patient 9"}},
        {"images", {{Field::imageCount, Qt::DescendingOrder}}, {"Patient 9", "PATIENT 100", "patient 10"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.setSortOrder(c.order);
        EXPECT_EQ(shown(), c.patients);
    }
    // With the default order back, the undated row is the last of three, at index 2.
    model.setSortOrder(BrivelGatewayLocalStudyTableViewModel::defaultSortOrder());
    ASSERT_EQ(model.filteredRows().size(), 3);
    EXPECT_EQ(model.filteredRows().at(2).acquisitionDateDisplay, QStringLiteral("--"));

    // "patient 1" matches "patient 10" and "PATIENT 100" but not "Patient 9"; the dated one still
    // comes before the undated one, as the default order puts them.
    model.setSearchText(QStringLiteral("patient 1"));   // a search keeps the chosen order
    EXPECT_EQ(shown(), (QStringList{"patient 10", "PATIENT 100"}));
}

TEST_F(BrivelGatewayLocalStudyTableViewModelTest, DeletingReportsWhatFailedAndRefreshesTheDashboard)
{
    const QString a = importStudy(QStringLiteral("1.2.826.1"), QStringLiteral("A^A"));
    const QString b = importStudy(QStringLiteral("1.2.826.2"), QStringLiteral("B^B"));
    const QString c = importStudy(QStringLiteral("1.2.826.3"), QStringLiteral("C^C"));
    importStudy(QStringLiteral("1.2.826.4"), QStringLiteral("D^D"));
    awaitTask(model.reload());
    const QList<Row> selected = rowsWithIDs({a, b, c, b});   // B listed twice
    ASSERT_EQ(countedStudies(), 4);

    // Deleting A straight through the store makes its deletion through the model fail while B and
    // C still go. Traced: four selected rows name three distinct studies, two are deleted and one
    // fails, hence the message below.
    db->deleteLocalStudy({a});   // removed meanwhile
    awaitTask(model.deleteSelectedStudies(selected));
    EXPECT_EQ(model.lastError(), QStringLiteral("Deleted 2 of 3 selected studies. 1 failed."));
    EXPECT_FALSE(model.isDeleting());
    EXPECT_EQ(shown(), QStringList{"D D"});
    EXPECT_EQ(countedStudies(), 1);

    // The second deletion takes every remaining row, which leaves the table empty and the counter
    // at zero.
    awaitTask(model.deleteSelectedStudies(model.allRows()));
    EXPECT_FALSE(model.lastError()) << "a complete success leaves no message";
    EXPECT_TRUE(model.allRows().isEmpty());
    EXPECT_EQ(countedStudies(), 0);
    // The studies' images go with them.
    EXPECT_EQ(scalar("SELECT count(*) FROM DicomImage"), 0);
}

TEST_F(BrivelGatewayLocalStudyTableViewModelTest, ADeletionTheStoreCannotSaveDeletesNothing)
{
    importStudy(QStringLiteral("1.2.826.1"), QStringLiteral("A^A"));
    awaitTask(model.reload());
    countedStudies();
    // The trigger aborts any delete on Study, so the store cannot save the deletion.
    exec("CREATE TRIGGER refuseStudy BEFORE DELETE ON Study BEGIN SELECT RAISE(ABORT, 'read only'); END");
    // The spy starts after the counters were settled above, so any signal it catches comes from
    // the deletion.
    QSignalSpy counted(appState.counters(), &RecordCounters::changed);

    awaitTask(model.deleteSelectedStudies(model.allRows()));
    EXPECT_EQ(model.lastError(), QStringLiteral("Failed to delete the selected studies."));
    EXPECT_EQ(shown(), QStringList{"A A"});
    // The study's image is still there, so the failed deletion removed nothing.
    EXPECT_EQ(scalar("SELECT count(*) FROM DicomImage"), 1);
    // Queued signals are let through before counting, so a refresh sent later would still show up
    // here.
    QCoreApplication::processEvents();
    EXPECT_EQ(counted.count(), 0) << "nothing went, so the dashboard is not refreshed";

    // An empty selection gets its own message and still ends with isDeleting false.
    awaitTask(model.deleteSelectedStudies({}));
    EXPECT_EQ(model.lastError(), QStringLiteral("No studies selected for deletion."));
    EXPECT_FALSE(model.isDeleting());
}

TEST_F(BrivelGatewayLocalStudyTableViewModelTest, ADeletionAskedForWhileOneRunsIsIgnored)
{
    const QString a = importStudy(QStringLiteral("1.2.826.1"), QStringLiteral("A^A"));
    const QString b = importStudy(QStringLiteral("1.2.826.2"), QStringLiteral("B^B"));
    awaitTask(model.reload());
    std::promise<void> release;
    // The fixture's workers wait until the promise is fulfilled, so the first deletion stays in
    // progress.
    holdWorkers(release);

    QCoro::Task<> first = model.deleteSelectedStudies(rowsWithIDs({a}));
    ASSERT_TRUE(model.isDeleting());
    // The ignored request deletes nothing: B is still shown at the end.
    awaitTask(model.deleteSelectedStudies(rowsWithIDs({b})));   // returns at once, with no message
    EXPECT_FALSE(model.lastError());
    release.set_value();
    // The first deletion finishes only once the workers are released.
    awaitTask(std::move(first));
    EXPECT_FALSE(model.lastError());
    EXPECT_EQ(shown(), QStringList{"B B"});
}

TEST_F(BrivelGatewayLocalStudyTableViewModelTest, AReloadAskedForWhileOneRunsReadsOnceMoreAndEndsWithIt)
{
    importStudy(QStringLiteral("1.2.826.1"), QStringLiteral("A^A"));
    // The workers are held, so both requests come while the first waits for its read.
    std::promise<void> release;
    holdWorkers(release);
    QCoro::Task<> first = model.reload();
    QCoro::Task<> second = model.reload();
    // B is imported after both requests, and the extra read still sees it, so the second request
    // ends with two rows.
    importStudy(QStringLiteral("1.2.826.2"), QStringLiteral("B^B"));
    release.set_value();
    awaitTask(std::move(second));
    EXPECT_EQ(clockReads, 2) << "one more read for the request that came meanwhile";
    EXPECT_FALSE(model.isLoading());
    EXPECT_EQ(model.allRows().size(), 2);
    // The first task is awaited as well, so nothing is left running when the test ends.
    awaitTask(std::move(first));
}

TEST_F(BrivelGatewayLocalStudyTableViewModelTest, AnUnreadableStoreKeepsTheRowsShownAndSaysSo)
{
    importStudy(QStringLiteral("1.2.826.1"), QStringLiteral("A^A"));
    awaitTask(model.reload());
    // With the table renamed the load's query fails.
    exec("ALTER TABLE Study RENAME TO StudyElsewhere");

    awaitTask(model.reload());
    EXPECT_EQ(model.lastError(), QStringLiteral("Failed to load the local studies."));
    EXPECT_EQ(shown(), QStringList{"A A"});
    EXPECT_EQ(model.lastUpdatedAt(), QDateTime::fromSecsSinceEpoch(1, Qt::UTC)) << "the last load that worked";

    // Once the table is back, the next successful load clears the error.
    exec("ALTER TABLE StudyElsewhere RENAME TO Study");
    awaitTask(model.reload());
    EXPECT_FALSE(model.lastError());
}
