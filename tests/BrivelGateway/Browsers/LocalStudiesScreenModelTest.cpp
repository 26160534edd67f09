/*
 * Tests the local studies screen model over a store holding three imported studies: the three-step
 * delete confirmation, the states that disable delete, refresh and details, opening one study's
 * series sheet, reloads when sync states change, and the status line. Each test starts after one
 * finished reload, which reads the fixture's clock once, so clockReads tells how many loads have
 * run since. Where the model moves on from the event loop, tests wait with eventually. Where a
 * load or deletion must stay running while the test probes the screen, holdWorkers blocks the
 * worker pool.
 */
#include "BrivelGateway/Browsers/BrivelCloudQidoStudyScreenModel.h"
#include "BrivelGateway/Browsers/LocalStudiesScreenModel.h"

#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "tests/BrivelGateway/Browsers/LocalBrowserFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Eventually.h"

namespace {

using Step = LocalDeleteConfirmationStep;
using Kind = LocalTableScreenModel::StatusLine::Kind;

class LocalStudiesScreenModelTest : public LocalBrowserFixture {
protected:
    // The three study UIDs returned by importStudy, which are also the IDs the screen's rows
    // carry.
    QString a;
    QString b;
    QString c;
    std::unique_ptr<LocalStudiesScreenModel> screen;

    void SetUp() override
    {
        a = importStudy(QStringLiteral("1.2.826.1"), QStringLiteral("Alpha^Ann"));
        b = importStudy(QStringLiteral("1.2.826.2"), QStringLiteral("Beta^Bob"));
        c = importStudy(QStringLiteral("1.2.826.3"), QStringLiteral("Gamma^Cy"));
        screen = std::make_unique<LocalStudiesScreenModel>(services());
        // This first reload takes clock read 1, so lastUpdatedAt becomes one second after the
        // epoch.
        awaitTask(screen->viewModel().reload());
    }
    void TearDown() override
    {
        // The screen is destroyed before the base class waits for the workers, the reverse of the
        // order SetUp built them in.
        screen.reset();
        LocalBrowserFixture::TearDown();
    }
    QStringList listedIDs() const
    {
        QStringList ids;
        for (const BrivelGatewayLocalStudyRow& row : screen->viewModel().allRows())
            ids << row.id;
        // Sorted, so comparisons do not depend on the order the model lists rows in.
        ids.sort();
        return ids;
    }
    // The next alert opens once control is back in the event loop.
    bool reaches(Step step)
    {
        return eventually([this, step] { return screen->deleteConfirmationStep() == step; });
    }
};

} // namespace

TEST_F(LocalStudiesScreenModelTest, ThreeConfirmationsDeleteEverySelectedRowAlsoThoseTheSearchHides)
{
    // The count covers every selected ID: "vanished" matches no row, and b stays selected even
    // though the search for "alpha" hides it, so the text reads 3.
    screen->setSelectedIDs({a, b, QStringLiteral("vanished")});
    screen->viewModel().setSearchText(QStringLiteral("alpha"));
    EXPECT_EQ(screen->selectedCountText(), QStringLiteral("3 selected"));

    screen->requestDelete();
    ASSERT_EQ(screen->deleteConfirmationStep(), Step::first);
    EXPECT_EQ(screen->deleteConfirmationAlert(),
              (LocalTableScreenModel::Alert{QStringLiteral("Delete Selected Studies? (1/3)"),
                                            QStringLiteral("You selected 3 studies. Continue to the next confirmation."),
                                            QStringLiteral("Continue")}));
    screen->confirmDeleteStep();
    // Confirming closes the current alert at once; the next step only opens after the event loop
    // runs, which reaches waits for.
    EXPECT_FALSE(screen->deleteConfirmationStep()) << "the first alert closes before the next opens";
    ASSERT_TRUE(reaches(Step::second));
    EXPECT_EQ(screen->deleteConfirmationAlert()->message,
              QStringLiteral("This will remove the selected studies from local Brivel Gateway storage. Continue?"));
    screen->confirmDeleteStep();
    ASSERT_TRUE(reaches(Step::third));
    EXPECT_EQ(screen->deleteConfirmationAlert(),
              (LocalTableScreenModel::Alert{QStringLiteral("Final Confirmation (3/3)"),
                                            QStringLiteral("This action is permanent. Delete 3 selected studies now?"),
                                            QStringLiteral("Delete")}));

    screen->confirmDeleteStep();
    EXPECT_FALSE(screen->deleteConfirmationStep());
    // A finished deletion clears the selection, so an empty selection with no deletion running
    // marks its end.
    ASSERT_TRUE(eventually([this] { return screen->selectedIDs().isEmpty() && !screen->viewModel().isDeleting(); }));
    // Both a and the hidden b are gone; the unknown ID changed nothing and raised no error.
    EXPECT_EQ(listedIDs(), QStringList{c});
    EXPECT_FALSE(screen->viewModel().lastError());
    EXPECT_TRUE(screen->isDeleteDisabled());
    EXPECT_TRUE(screen->isDetailsDisabled());
}

TEST_F(LocalStudiesScreenModelTest, DeletionCannotStartWithoutASelectionOrWhileBusyAndCancelKeepsEverything)
{
    screen->requestDelete();
    EXPECT_FALSE(screen->deleteConfirmationStep()) << "nothing selected";

    screen->setSelectedIDs({b});
    screen->requestDelete();
    ASSERT_EQ(screen->deleteConfirmationStep(), Step::first);
    screen->confirmDeleteStep();
    ASSERT_TRUE(reaches(Step::second));
    screen->cancelDeleteConfirmation();
    EXPECT_FALSE(screen->deleteConfirmationStep());
    EXPECT_EQ(screen->selectedIDs(), QSet<QString>{b});
    screen->requestDelete();
    EXPECT_EQ(screen->deleteConfirmationStep(), Step::first) << "a new request starts at the first alert";
    screen->cancelDeleteConfirmation();

    std::promise<void> release;
    // The blocked pool keeps the refresh's load running, so the screen stays in its loading state
    // until release is kept.
    holdWorkers(release);
    screen->refresh();
    EXPECT_TRUE(screen->isDeleteDisabled());
    EXPECT_TRUE(screen->isRefreshDisabled());
    EXPECT_TRUE(screen->isDetailsDisabled());
    screen->requestDelete();
    EXPECT_FALSE(screen->deleteConfirmationStep()) << "not while loading";
    release.set_value();
    ASSERT_TRUE(eventually([this] { return !screen->viewModel().isLoading(); }));
    EXPECT_FALSE(screen->isDeleteDisabled());
}

TEST_F(LocalStudiesScreenModelTest, ADeleteWhoseSelectionMatchesNoRowDoesNothing)
{
    screen->setSelectedIDs({QStringLiteral("vanished")});
    // performDelete skips the confirmations; since no listed row matches, the selection is kept,
    // no error is set and all three studies remain.
    awaitTask(screen->performDelete());
    EXPECT_EQ(screen->selectedIDs(), QSet<QString>{QStringLiteral("vanished")});
    EXPECT_FALSE(screen->viewModel().lastError());
    EXPECT_EQ(listedIDs().size(), 3);
}

TEST_F(LocalStudiesScreenModelTest, DetailsOpenTheSeriesOfExactlyOneRow)
{
    screen->setSelectedIDs({a, b});
    // Two selected rows give no single selected row, so details are off both here and in the
    // context menu.
    EXPECT_FALSE(screen->selectedRow());
    EXPECT_TRUE(screen->isDetailsDisabled());
    EXPECT_FALSE(screen->contextMenuHasDetails({a, b}));
    EXPECT_FALSE(screen->contextMenuHasDetails({}));
    EXPECT_FALSE(screen->contextMenuHasDetails({QStringLiteral("vanished")}));
    EXPECT_TRUE(screen->isContextDeleteDisabled({}));

    screen->viewModel().setSearchText(QStringLiteral("gamma"));   // b is hidden, and still found
    // The primary action on b selects it alone and opens its series even though the search for
    // "gamma" hides it.
    screen->primaryAction({b});
    EXPECT_EQ(screen->selectedIDs(), QSet<QString>{b});
    ASSERT_TRUE(screen->presentedSeriesContext());
    const std::optional<BrivelGatewayLocalStudyRow> row = screen->row({b});
    ASSERT_TRUE(row);
    EXPECT_EQ(*screen->presentedSeriesContext(),
              (LocalStudySeriesContext{b, b, b, QStringLiteral("Beta Bob"), row->patientID, QStringLiteral("Fixture study")}));
    screen->seriesClosed();
    EXPECT_FALSE(screen->presentedSeriesContext());
    // The clock was read only once, so opening and closing the sheet did not reload the list.
    EXPECT_EQ(screen->viewModel().lastUpdatedAt(), QDateTime::fromSecsSinceEpoch(1, Qt::UTC)) << "no reload for the sheet";

    // Deleting from the context menu replaces the selection with the clicked rows and opens the
    // first alert.
    screen->contextMenuDelete({c});
    EXPECT_EQ(screen->selectedIDs(), QSet<QString>{c});
    EXPECT_EQ(screen->deleteConfirmationStep(), Step::first);
    screen->cancelDeleteConfirmation();
    screen->contextMenuDetails({a});
    EXPECT_EQ(screen->presentedSeriesContext()->studyID, a);
}

TEST_F(LocalStudiesScreenModelTest, AChangeOfSyncStatesReloadsUnlessADeletionRuns)
{
    // Marks every image of study a as synced straight in the database; the notification then makes
    // the screen reload, which is clock read 2.
    exec("UPDATE DicomImage SET syncState = 1 WHERE sopInstanceUID LIKE '1.2.826.1.%'");
    notifications.post(NotificationNames::localSyncStateChanged);
    ASSERT_TRUE(eventually([this] { return clockReads == 2 && !screen->viewModel().isLoading(); }));
    EXPECT_EQ(screen->viewModel().filteredRows().size(), 3);
    bool synced = false;
    for (const BrivelGatewayLocalStudyRow& row : screen->viewModel().allRows())
        synced = synced || (row.id == a && row.syncStateDisplay == QStringLiteral("Synced"));
    EXPECT_TRUE(synced);

    std::promise<void> release;
    holdWorkers(release);
    screen->setSelectedIDs({c});
    // The blocked pool holds the deletion, so the notification arrives while it runs and must not
    // start a load of its own.
    QCoro::Task<> deleting = screen->performDelete();
    ASSERT_TRUE(screen->viewModel().isDeleting());
    notifications.post(NotificationNames::localSyncStateChanged);
    QCoreApplication::processEvents();
    EXPECT_FALSE(screen->viewModel().isLoading()) << "the deletion loads by itself when it ends";
    release.set_value();
    awaitTask(std::move(deleting));
    // Three reads: the first load, the reload after the notification, and the one the deletion ran
    // when it ended.
    EXPECT_EQ(clockReads, 3);
}

TEST_F(LocalStudiesScreenModelTest, TheStatusLineShowsTheErrorElseTheLastRefreshElseAHint)
{
    LocalStudiesScreenModel fresh(services());
    // A model that never loaded shows the hint and no selected-count text.
    EXPECT_EQ(fresh.statusLine(), (LocalTableScreenModel::StatusLine{Kind::hint, QStringLiteral("No local studies loaded yet.")}));
    EXPECT_EQ(fresh.placeholderText(), QStringLiteral("No local studies found."));
    EXPECT_EQ(fresh.selectedCountText(), QString());

    EXPECT_EQ(screen->statusLine().kind, Kind::lastRefresh);
    EXPECT_TRUE(screen->statusLine().text.startsWith(QStringLiteral("Last refresh: ")));
    // A local time without a zone, so the text does not shift with the machine's time zone.
    const QDateTime local(QDate(2026, 3, 4), QTime(17, 6, 7));
    EXPECT_EQ(LocalTableScreenModel::lastRefreshText(local, QLocale(QLocale::English, QLocale::UnitedStates)),
              QStringLiteral("Last refresh: Mar 4, 2026 at 5:06:07 PM"));
    // The same form as the cloud windows' last refresh.
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::English, QLocale::UnitedKingdom)})
        EXPECT_EQ(LocalTableScreenModel::lastRefreshText(local, locale),
                  QStringLiteral("Last refresh: ") + BrivelCloudQidoStudyScreenModel::lastRefreshText(local, locale));

    // An empty deletion sets an error, and the status line then shows it in place of the last
    // refresh.
    awaitTask(screen->viewModel().deleteSelectedStudies({}));
    EXPECT_EQ(screen->statusLine(),
              (LocalTableScreenModel::StatusLine{Kind::error, QStringLiteral("No studies selected for deletion.")}));
    EXPECT_EQ(screen->deletingText(), QStringLiteral("Deleting selected studies..."));
}
