/*
 * Tests the study table's widget end to end: each test imports studies, shows the view at a fixed
 * window size and waits until its first load is done. It then drives the view with key and mouse
 * events and checks the labels, buttons, table rows, context menus, alerts and series sheet. The
 * fixture's alerts object answers each alert with the next value the test set and records what
 * each alert showed. That lets the three-step delete confirmation run without a person. Checks on
 * loading, deleting and the sheet poll with eventually, because these finish later on the event
 * loop.
 */
#include "BrivelGateway/Browsers/BrivelGatewayLocalStudyTableView.h"

#include "BrivelGateway/WindowKit/BrowserPillButton.h"
#include "BrivelGateway/Browsers/LocalBrowserPanel.h"
#include "BrivelGateway/Browsers/LocalSeriesSheetModel.h"
#include "BrivelGateway/Browsers/LocalStudiesScreenModel.h"
#include "BrivelGateway/Browsers/LocalStudySeriesTableSheet.h"
#include "tests/BrivelGateway/Browsers/LocalBrowserFixture.h"
#include "tests/support/Eventually.h"
#include "tests/support/ToolTipAt.h"

#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QMenu>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

class BrivelGatewayLocalStudyTableViewTest : public LocalBrowserFixture {
protected:
    std::unique_ptr<BrivelGatewayLocalStudyTableView> view;

    void TearDown() override
    {
        // The view is destroyed first, before the fixture tears down the services it was built on.
        view.reset();
        LocalBrowserFixture::TearDown();
    }
    // The view shown at the window's size, once its first load is done.
    void showView()
    {
        view = std::make_unique<BrivelGatewayLocalStudyTableView>(services());
        view->resize(1200, 700);
        view->show();
        // The first load is done once a load time is set and loading has ended; until then the
        // view may still show its hint.
        ASSERT_TRUE(eventually([this] { return view->model().viewModel().lastUpdatedAt().has_value() && !view->model().viewModel().isLoading(); }));
    }
    BrowserPillButton* button(const QString& title) const
    {
        // Finds a pill button by its text, returning null when none matches.
        for (BrowserPillButton* candidate : view->findChildren<BrowserPillButton*>()) {
            if (candidate->text() == title)
                return candidate;
        }
        return nullptr;
    }
    QStringList visibleTexts(const QWidget& widget) const
    {
        QStringList texts;
        for (const QLabel* label : widget.findChildren<QLabel*>()) {
            // Visibility is judged relative to the view, so labels count even before the view
            // itself is shown.
            if (label->isVisibleTo(&widget))
                texts << label->text();
        }
        return texts;
    }
    // The table counts as shown only when it is visible relative to the view, and not hidden in
    // favour of an empty state.
    bool showsTable() const { return view->panel().table()->isVisibleTo(view.get()); }
};

} // namespace

TEST_F(BrivelGatewayLocalStudyTableViewTest, AnEmptyStoreShowsItsHintUntilLoadedThenTheEmptyState)
{
    view = std::make_unique<BrivelGatewayLocalStudyTableView>(services());
    // Before it is shown and loaded, the view shows its hint.
    EXPECT_TRUE(visibleTexts(*view).contains(QStringLiteral("No local studies loaded yet.")));
    showView();
    const QStringList texts = visibleTexts(*view);
    EXPECT_TRUE(texts.contains(QStringLiteral("Local Studies")));
    EXPECT_TRUE(texts.contains(QStringLiteral("No local studies found.")));
    // With no studies the table is hidden; with nothing selected, Delete Selected and Details are
    // disabled while Refresh stays enabled.
    EXPECT_FALSE(showsTable());
    EXPECT_FALSE(button(QStringLiteral("Delete Selected"))->isEnabled());
    EXPECT_FALSE(button(QStringLiteral("Details"))->isEnabled());
    EXPECT_TRUE(button(QStringLiteral("Refresh"))->isEnabled());
}

TEST_F(BrivelGatewayLocalStudyTableViewTest, TheSearchFieldFiltersTheTableAndItsButtonClearsIt)
{
    importStudy(QStringLiteral("1.2.826.1"), QStringLiteral("Alpha^Ann"));
    importStudy(QStringLiteral("1.2.826.2"), QStringLiteral("Beta^Bob"));
    showView();
    QTableView* table = view->panel().table();
    EXPECT_TRUE(showsTable());
    EXPECT_EQ(table->model()->rowCount(), 2);
    EXPECT_EQ(table->model()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("Date Acquired"));

    QLineEdit* search = view->panel().searchField();
    // The test takes the first tool button found in the view as the search field's clear button.
    auto* clear = view->findChild<QToolButton*>();
    EXPECT_FALSE(clear->isVisibleTo(view.get()));
    QTest::keyClicks(search, QStringLiteral("  "));
    EXPECT_TRUE(clear->isVisibleTo(view.get())) << "spaces count as text";
    EXPECT_EQ(table->model()->rowCount(), 2) << "and search for nothing";
    // Key clicks append, so the search text is now "  BETA"; trimmed, it matches Beta only.
    QTest::keyClicks(search, QStringLiteral("BETA"));
    EXPECT_EQ(table->model()->rowCount(), 1);
    // The text becomes "  BETAzzz", which matches no row, so the empty state replaces the table.
    QTest::keyClicks(search, QStringLiteral("zzz"));
    EXPECT_FALSE(showsTable());
    EXPECT_TRUE(visibleTexts(*view).contains(QStringLiteral("No local studies found.")));

    clear->click();
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_TRUE(showsTable());
    EXPECT_EQ(table->model()->rowCount(), 2);

    // A column's header sorts the view model by that column.
    table->sortByColumn(0, Qt::DescendingOrder);
    using Key = LocalSortKey<BrivelGatewayLocalStudyRow::Field>;
    EXPECT_EQ(view->model().viewModel().sortOrder(),
              (QList<Key>{{BrivelGatewayLocalStudyRow::Field::patientName, Qt::DescendingOrder}}));
    // Descending by name puts "Beta Bob" before "Alpha Ann".
    EXPECT_EQ(table->model()->index(0, 0).data().toString(), QStringLiteral("Beta Bob"));
}

TEST_F(BrivelGatewayLocalStudyTableViewTest, ALongPatientNameGivesWaySoTheNarrowColumnsShowWholeAndACutNameShowsAsATooltip)
{
    const QString longName = QStringLiteral("Moreau-Villeneuve de la Tour d'Auvergne-Lauraguais^Claire Anne-Sophie "
                                            "Marguerite Elisabeth Hortense Josephine Valentine");
    importStudy(QStringLiteral("1.2.826.1"), longName);
    importStudy(QStringLiteral("1.2.826.2"), QStringLiteral("Beta^Bob"));
    showView();   // at the window's default size
    QTableView* table = view->panel().table();
    const QHeaderView* header = table->horizontalHeader();
    // Each narrow column must be at least as wide as its content's size hint and lie wholly inside
    // the viewport, so it is the name column that gives up the width.
    for (const int column : {5, 6, 7}) {   // Accession, Date Acquired, Images
        SCOPED_TRACE(table->model()->headerData(column, Qt::Horizontal).toString().toStdString());
        EXPECT_GE(header->sectionSize(column), static_cast<QAbstractItemView*>(table)->sizeHintForColumn(column)) << "its texts fit";
        EXPECT_GE(header->sectionViewportPosition(column), 0);
        EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column), table->viewport()->width())
            << "and stand in view";
    }

    // value(0) gives an invalid index when nothing matched, which the assert below catches.
    const QModelIndex shortName = table->model()->match(table->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("Beta Bob")).value(0);
    ASSERT_TRUE(shortName.isValid());
    EXPECT_EQ(toolTipAt(*table->viewport(), table->visualRect(shortName).center()), QString()) << "a whole name has none";
    // The long name sits in whichever row the short one does not, since the sort decides where
    // each lands.
    const QModelIndex cutName = table->model()->index(shortName.row() == 0 ? 1 : 0, 0);
    const QString shownName = cutName.data().toString();
    // This first proves the name is wider than its column, so the tooltip check below really tests
    // a cut name.
    ASSERT_GT(table->fontMetrics().horizontalAdvance(shownName), header->sectionSize(0)) << "the long name is cut";
    EXPECT_EQ(toolTipAt(*table->viewport(), table->visualRect(cutName).center()), shownName);
}

TEST_F(BrivelGatewayLocalStudyTableViewTest, DeleteSelectedAsksThreeTimesThenDeletes)
{
    importStudy(QStringLiteral("1.2.826.1"), QStringLiteral("Alpha^Ann"));
    importStudy(QStringLiteral("1.2.826.2"), QStringLiteral("Beta^Bob"));
    showView();
    // Selecting one row gives one selected ID, the "1 selected" label and an enabled Details
    // button.
    view->panel().table()->selectRow(0);
    ASSERT_EQ(view->model().selectedIDs().size(), 1);
    EXPECT_TRUE(visibleTexts(*view).contains(QStringLiteral("1 selected")));
    EXPECT_TRUE(button(QStringLiteral("Details"))->isEnabled());

    // Each answer picks a button by its index; index 0 goes on at every alert, and at the third it
    // is "Delete".
    alerts.answers = {0, 0, 0};
    button(QStringLiteral("Delete Selected"))->click();
    ASSERT_TRUE(eventually([this] { return alerts.shown.size() == 3 && view->model().selectedIDs().isEmpty(); }));
    ASSERT_TRUE(eventually([this] { return !view->model().viewModel().isDeleting(); }));
    EXPECT_EQ(alerts.shown.at(0).messageText, QStringLiteral("Delete Selected Studies? (1/3)"));
    EXPECT_EQ(alerts.shown.at(0).informativeText, QStringLiteral("You selected 1 studies. Continue to the next confirmation."));
    EXPECT_EQ(alerts.shown.at(1).messageText, QStringLiteral("Delete Selected Studies? (2/3)"));
    EXPECT_EQ(alerts.shown.at(2).buttons, (QStringList{"Delete", "Cancel"}));
    // After the deletion one row is left, the selection is cleared and Delete Selected is disabled
    // again.
    EXPECT_EQ(view->panel().table()->model()->rowCount(), 1);
    EXPECT_FALSE(visibleTexts(*view).contains(QStringLiteral("1 selected")));
    EXPECT_FALSE(button(QStringLiteral("Delete Selected"))->isEnabled());

    view->panel().table()->selectRow(0);
    // The first deletion showed three alerts, so these two bring the total to five; button 1 at
    // the second alert cancels, so nothing is deleted and the selection stays.
    alerts.answers = {0, 1};   // cancelled at the second alert
    // The Delete key starts the same confirmation as the button.
    QTest::keyClick(view->panel().table(), Qt::Key_Delete);
    ASSERT_TRUE(eventually([this] { return alerts.shown.size() == 5 && !view->model().deleteConfirmationStep(); }));
    EXPECT_EQ(view->panel().table()->model()->rowCount(), 1);
    EXPECT_EQ(view->model().selectedIDs().size(), 1);
}

TEST_F(BrivelGatewayLocalStudyTableViewTest, ARowOpensItsSeriesInASheetThatLoadsOnItsOwn)
{
    importStudy(QStringLiteral("1.2.826.1"), QStringLiteral("Alpha^Ann"), 2);
    showView();
    const std::optional<QDateTime> loaded = view->model().viewModel().lastUpdatedAt();

    // On empty space the menu holds only Delete Selected, disabled while nothing is selected; on a
    // row, Details comes first.
    std::unique_ptr<QMenu> onEmptySpace = view->contextMenu({});
    ASSERT_EQ(onEmptySpace->actions().size(), 1);
    EXPECT_EQ(onEmptySpace->actions().at(0)->text(), QStringLiteral("Delete Selected"));
    EXPECT_FALSE(onEmptySpace->actions().at(0)->isEnabled());
    std::unique_ptr<QMenu> onRow = view->contextMenu({QStringLiteral("1.2.826.1")});
    EXPECT_EQ(onRow->actions().at(0)->text(), QStringLiteral("Details"));

    QTableView* table = view->panel().table();
    table->setCurrentIndex(table->model()->index(0, 0));
    // Return on the current row opens its series in a sheet.
    QTest::keyClick(table, Qt::Key_Return);
    ASSERT_TRUE(eventually([this] { return view->seriesSheet() && view->seriesSheet()->isVisible(); }));
    LocalStudySeriesTableSheet* sheet = view->seriesSheet();
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Local Series"));
    // The sheet has its own view model and is done loading once that model has a load time.
    ASSERT_TRUE(eventually([sheet] { return sheet->model().viewModel().lastUpdatedAt().has_value(); }));
    EXPECT_EQ(sheet->panel().table()->model()->rowCount(), 1);
    // The patient ID is read back from the loaded row, because the fixture chose it.
    EXPECT_EQ(sheet->model().studyText(), QStringLiteral("Study: Fixture study | Patient: Alpha Ann (%1) | UID: 1.2.826.1")
                                              .arg(view->model().viewModel().allRows().at(0).patientID));

    // Rejecting the sheet makes the view drop both the sheet and the series context it presented.
    sheet->reject();
    ASSERT_TRUE(eventually([this] { return !view->seriesSheet(); }));
    EXPECT_FALSE(view->model().presentedSeriesContext());
    EXPECT_EQ(view->model().viewModel().lastUpdatedAt(), loaded) << "closing the sheet loads nothing";
}

// What the table highlights is what the count, the alerts and the delete act on: clicks with and
// without Ctrl, a search that hides selected rows and a reload change only the rows they touch.
TEST_F(BrivelGatewayLocalStudyTableViewTest, TheHighlightedRowsAreTheSelectionThroughSearchesClicksAndReloads)
{
    importStudy(QStringLiteral("1.2.826.1"), QStringLiteral("Alpha^Ann"));
    importStudy(QStringLiteral("1.2.826.2"), QStringLiteral("Beta^Bob"));
    importStudy(QStringLiteral("1.2.826.3"), QStringLiteral("Gamma^Gus"));
    showView();
    QTableView* table = view->panel().table();
    // Gives -1 when no shown row has the name, which click turns into a failed assert.
    const auto rowOf = [table](const QString& name) {
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            if (table->model()->index(row, 0).data().toString() == name)
                return row;
        }
        return -1;
    };
    const auto click = [table, &rowOf](const QString& name, Qt::KeyboardModifiers modifiers) {
        const int row = rowOf(name);
        ASSERT_GE(row, 0) << name.toStdString();
        // The click lands at the centre of the row's cell in column 1.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers,
                          table->visualRect(table->model()->index(row, 1)).center());
    };
    // The IDs the table highlights, compared below with the model's selection.
    const auto highlighted = [this] { return view->panel().selectedTableIDs(); };

    click(QStringLiteral("Alpha Ann"), Qt::NoModifier);
    click(QStringLiteral("Gamma Gus"), Qt::ControlModifier);
    ASSERT_EQ(view->model().selectedIDs().size(), 2);
    EXPECT_EQ(highlighted(), view->model().selectedIDs());

    // A search that hides both, then a Ctrl-click on the row it shows: three selected, one highlighted.
    QTest::keyClicks(view->panel().searchField(), QStringLiteral("beta"));
    ASSERT_EQ(table->model()->rowCount(), 1);
    EXPECT_TRUE(highlighted().isEmpty());
    click(QStringLiteral("Beta Bob"), Qt::ControlModifier);
    EXPECT_EQ(view->model().selectedIDs().size(), 3);
    EXPECT_EQ(highlighted().size(), 1);
    EXPECT_TRUE(visibleTexts(*view).contains(QStringLiteral("3 selected")));

    // Clearing the search highlights all three again; a reload keeps them.
    view->findChild<QToolButton*>()->click();
    ASSERT_EQ(table->model()->rowCount(), 3);
    EXPECT_EQ(highlighted(), view->model().selectedIDs());
    EXPECT_EQ(highlighted().size(), 3);
    const std::optional<QDateTime> loaded = view->model().viewModel().lastUpdatedAt();
    button(QStringLiteral("Refresh"))->click();
    // The reload is done once the load time differs from the one before and loading has ended.
    ASSERT_TRUE(eventually([this, &loaded] {
        return view->model().viewModel().lastUpdatedAt() != loaded && !view->model().viewModel().isLoading();
    }));
    EXPECT_EQ(highlighted(), view->model().selectedIDs());
    EXPECT_EQ(highlighted().size(), 3);

    // A click without a modifier selects that row alone among the rows shown, and the alerts count
    // what is highlighted.
    click(QStringLiteral("Beta Bob"), Qt::NoModifier);
    EXPECT_EQ(highlighted(), view->model().selectedIDs());
    EXPECT_EQ(view->model().selectedIDs().size(), 1);
    // Answer 1 cancels at the first alert, so only one alert shows and nothing is deleted.
    alerts.answers = {1};
    button(QStringLiteral("Delete Selected"))->click();
    ASSERT_TRUE(eventually([this] { return alerts.shown.size() == 1 && !view->model().deleteConfirmationStep(); }));
    EXPECT_EQ(alerts.shown.at(0).informativeText, QStringLiteral("You selected 1 studies. Continue to the next confirmation."));
}

TEST_F(BrivelGatewayLocalStudyTableViewTest, ALongPatientNameShowsWhole)
{
    // The long study UID is imported with a name of moderate length.
    importStudy(QStringLiteral("1.2.826.0.1.3680043.8.498.10442778120261212091500123456789012345"),
                QStringLiteral("Moreau-Villeneuve^Anne-Sophie Marguerite Elodie"));
    showView();
    QTableView* table = view->panel().table();
    const QString name = table->model()->index(0, 0).data().toString();
    ASSERT_TRUE(name.startsWith(QStringLiteral("Moreau-Villeneuve"))) << name.toStdString();
    // The name column is wider than the name's text, so it shows whole.
    EXPECT_GT(table->columnWidth(0), table->fontMetrics().horizontalAdvance(name)) << "the name is not shortened";
}
