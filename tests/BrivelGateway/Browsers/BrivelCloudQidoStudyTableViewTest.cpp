// The cloud studies screen and its series sheet as widgets, over a real sign-in model and the
// loopback cloud: the results table's columns, header sort, selection and row actions, the series
// sheet's list and three confirmations, outside texts shown as plain text, and what a sign-out does.
#include "BrivelGateway/Browsers/BrivelCloudQidoStudyTableView.h"

#include "BrivelGateway/Browsers/BrivelCloudQidoSeriesTableSheet.h"
#include "BrivelGateway/WindowKit/ActivityIndicator.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"
#include "BrivelGateway/Browsers/BrivelCloudStudiesWindowController.h"
#include "BrivelGateway/Browsers/BrowserEmptyState.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "tests/BrivelGateway/App/SignInFixture.h"
#include "tests/support/ScriptedAlerts.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Eventually.h"
#include "tests/support/RecordingLogger.h"
#include "tests/support/ToolTipAt.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QAbstractButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Registers the loopback cloud environment with gtest for every test in this file.
const auto* const brivelCloudQidoStudyTableViewTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

// The study query the screen sends with its default filters; it is the key under which each test
// scripts its reply. The included tags are modality, number of study-related instances and study
// description.
const QByteArray studiesTarget =
    "/cloud/studies?fuzzymatching=true&includefield=00080060&includefield=00201208&includefield=00081030";

// The series query for one study. The included tags are modality, series date, number of
// series-related instances and series number.
QByteArray seriesTarget(const QByteArray& study)
{
    return "/cloud/studies/" + study +
           "/series?fuzzymatching=true&includefield=00080060&includefield=00080021&includefield=00201209"
           "&includefield=00200011";
}

// Builds one study as DICOM JSON with its UID, patient name and image count. The values are
// spliced in without escaping, so they must not contain quotes or backslashes.
QByteArray study(const QByteArray& uid, const QByteArray& name, int images)
{
    return R"({"0020000D":{"vr":"UI","Value":[")" + uid + R"("]},"00100010":{"vr":"PN","Value":[{"Alphabetic":")" +
           name + R"("}]},"00201208":{"vr":"IS","Value":[)" + QByteArray::number(images) + "]}}";
}

// Builds one series as DICOM JSON with its UID and series number.
QByteArray series(const QByteArray& uid, int number)
{
    return R"({"0020000E":{"vr":"UI","Value":[")" + uid + R"("]},"00200011":{"vr":"IS","Value":[)" +
           QByteArray::number(number) + "]}}";
}

// Joins the objects with commas into a JSON array; an empty list gives "[]".
QByteArray list(const QList<QByteArray>& objects)
{
    QByteArray joined;
    for (const QByteArray& object : objects)
        joined += (joined.isEmpty() ? "" : ",") + object;
    return "[" + joined + "]";
}

// The base fixture supplies the sign-in world (auth, prompts, notifications, settings), the
// scripted replies and the list of request targets sent.
class BrivelCloudQidoStudyTableViewTest : public ScriptedCloudFixture<SignInWorld> {
protected:
    RecordingLogger logger;
    ScriptedAlerts alerts;
    std::unique_ptr<BrivelCloudQidoStudyTableView> view;

    // The view goes first. Flushing DeferredDelete then destroys any widget already queued with
    // deleteLater, such as a dismissed sheet, before the base fixture tears down the services
    // these widgets were given.
    void TearDown() override
    {
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ScriptedCloudFixture<SignInWorld>::TearDown();
    }
    // The services bundle handed to every screen and sheet built here.
    BrivelCloudBrowserServices services() { return {auth, prompts, notifications, logger, alerts, settings}; }
    void signIn()
    {
        signInAs(QStringLiteral("Northside Imaging"));
        // Awaiting a forced refresh means the sign-in state is settled before any view is built.
        awaitTask(auth.refresh(true));
        ASSERT_TRUE(auth.isSignedIn());
    }
    void signOut()
    {
        NetworkSettings::setToken(std::nullopt);
        awaitTask(auth.refresh(true));   // posts the sign-in change
        ASSERT_FALSE(auth.isSignedIn());
    }
    // Signed in, the screen shown at the window's size with the rows of one query.
    void showWithStudies(const QByteArray& reply)
    {
        signIn();
        // The view is created only after signing in, so it starts in its signed-in state.
        view = std::make_unique<BrivelCloudQidoStudyTableView>(services());
        view->resize(1200, 700);
        view->show();
        // The reply is scripted before the query starts, and awaitTask waits for the rows to
        // arrive.
        replies.insert(studiesTarget, ScriptedReply::dicomJson(200, reply));
        awaitTask(view->screenModel().startQuery(QStringLiteral("manual_query_button")));
    }
    // Reads the display text of one column, row by row, from the table's model. It therefore
    // reflects the current sort and search, not the raw rows.
    QStringList column(int index) const
    {
        QStringList values;
        const QAbstractItemModel& model = *view->table()->model();
        for (int row = 0; row < model.rowCount(); ++row)
            values << model.index(row, index).data().toString();
        return values;
    }
    void clickHeader(int section) const
    {
        QHeaderView* header = view->table()->horizontalHeader();
        // Aims at the section's centre in viewport coordinates, so the click lands on that section
        // even when the header is scrolled.
        const QPoint centre(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
    }
    QPoint cellCentre(int row, int column) const
    {
        // The centre of a cell as drawn in the table's viewport, used as a click position.
        return view->table()->visualRect(view->table()->model()->index(row, column)).center();
    }
    // The sheet is found as a child of the view, and this returns nullptr while none is open.
    BrivelCloudQidoSeriesTableSheet* sheet() const { return view->findChild<BrivelCloudQidoSeriesTableSheet*>(); }
    // Matches a label by either its text or its tooltip, and returns nullptr when none matches.
    QLabel* labelShowing(const QWidget& widget, const QString& text) const
    {
        for (QLabel* label : widget.findChildren<QLabel*>()) {
            if (label->text() == text || label->toolTip() == text)
                return label;
        }
        return nullptr;
    }
    // Returns the first button whose text equals the title exactly, or nullptr.
    static QAbstractButton* button(const QWidget& widget, const QString& title)
    {
        for (QAbstractButton* candidate : widget.findChildren<QAbstractButton*>()) {
            if (candidate->text() == title)
                return candidate;
        }
        return nullptr;
    }
};

} // namespace

TEST_F(BrivelCloudQidoStudyTableViewTest, TheTableShowsItsColumnsAndAHeaderClickSortsTheViewModel)
{
    // The image counts 10, 9 and 100 differ between a numeric sort (9, 10, 100) and a text sort
    // (10, 100, 9). The lower-case "beta" tests case-insensitive name sorting.
    showWithStudies(list({study("1.1", "beta^Bo", 10), study("1.2", "Alpha^Ann", 9), study("1.3", "Gamma^Gus", 100)}));
    const QAbstractItemModel& model = *view->table()->model();
    QStringList titles;
    for (int section = 0; section < model.columnCount(); ++section)
        titles << model.headerData(section, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Details"), QStringLiteral("Patient Name"),
                                   QStringLiteral("Patient ID"), QStringLiteral("Description"),
                                   QStringLiteral("Modality"), QStringLiteral("Date"), QStringLiteral("Time"),
                                   QStringLiteral("Accession"), QStringLiteral("Images"), QStringLiteral("Study UID")}));
    EXPECT_EQ(column(BrivelCloudQidoStudyTableModel::studyUid).size(), 3);

    using Field = BrivelCloudQidoStudyTableViewModel::Field;
    // The clicks run in sequence, and each one depends on the sort the previous one left. The
    // second click on Images reverses the order. Sorting by name ascending gives Alpha, beta,
    // Gamma, which happen to hold 9, 10 and 100 images. A click on Details leaves the sort as it
    // was.
    const struct {
        const char* name;
        int section;
        Field field;
        Qt::SortOrder order;
        QStringList images;
    } clicks[] = {
        {"images, first click", BrivelCloudQidoStudyTableModel::images, Field::numberOfImages, Qt::AscendingOrder,
         {QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("100")}},
        {"images, second click", BrivelCloudQidoStudyTableModel::images, Field::numberOfImages, Qt::DescendingOrder,
         {QStringLiteral("100"), QStringLiteral("10"), QStringLiteral("9")}},
        {"name, in any case", BrivelCloudQidoStudyTableModel::patientName, Field::patientName, Qt::AscendingOrder,
         {QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("100")}},
        {"details sorts nothing", BrivelCloudQidoStudyTableModel::details, Field::patientName, Qt::AscendingOrder,
         {QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("100")}},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.name);
        clickHeader(c.section);
        // An ASSERT here, because first() on an empty sort order would not be a valid call.
        ASSERT_FALSE(view->viewModel().sortOrder().isEmpty());
        EXPECT_EQ(view->viewModel().sortOrder().first().field, c.field);
        EXPECT_EQ(view->viewModel().sortOrder().first().order, c.order);
        EXPECT_EQ(column(BrivelCloudQidoStudyTableModel::images), c.images);
    }
}

TEST_F(BrivelCloudQidoStudyTableViewTest, ALongPatientNameGivesWaySoTheNarrowColumnsShowWholeAndACutUidShowsAsATooltip)
{
    // A 64-character UID, the longest that still counts as usable, so it is cut in its column
    // while staying valid.
    const QByteArray uid = "1.2.826.0.1.3680043.8.498.10442871235598612309861240033087654321";
    const QByteArray longStudy = R"({"0020000D":{"vr":"UI","Value":[")" + uid + R"("]},)"
                                 R"("00100010":{"vr":"PN","Value":[{"Alphabetic":"Moreau-Villeneuve de la Tour d'Auvergne-Lauraguais^Claire Anne-Sophie Marguerite Elisabeth Hortense"}]},)"
                                 R"("00080050":{"vr":"SH","Value":["ACC-2026-0088213"]},"00201208":{"vr":"IS","Value":[120]}})";
    showWithStudies(list({longStudy, study("1.2.3", "Short^Sam", 4)}));   // at the window's default size
    QTableView* table = view->table();
    const QHeaderView* header = table->horizontalHeader();
    using Model = BrivelCloudQidoStudyTableModel;
    // For each narrow column, the section must be at least as wide as its content hint and must
    // end inside the viewport. The long name is what has to give way.
    for (const int column : {Model::date, Model::time, Model::accession, Model::images}) {
        SCOPED_TRACE(table->model()->headerData(column, Qt::Horizontal).toString().toStdString());
        EXPECT_GE(header->sectionSize(column), static_cast<QAbstractItemView*>(table)->sizeHintForColumn(column)) << "its texts fit";
        EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column), table->viewport()->width())
            << "and stand in view";
    }

    // The header's total length fits the viewport, so no column needs horizontal scrolling.
    EXPECT_LE(header->length(), table->viewport()->width()) << "nothing runs out of view";
    const int longRow = column(Model::studyUid).indexOf(QString::fromLatin1(uid));
    ASSERT_GE(longRow, 0);
    const QModelIndex cutUid = table->model()->index(longRow, Model::studyUid);
    // This precondition ensures the UID really is cut; otherwise the tooltip check below would
    // prove nothing.
    ASSERT_GT(table->fontMetrics().horizontalAdvance(QString::fromLatin1(uid)), table->visualRect(cutUid).width())
        << "the UID is cut";
    EXPECT_EQ(toolTipAt(*table->viewport(), table->visualRect(cutUid).center()), QString::fromLatin1(uid));
    const QModelIndex wholeImages = table->model()->index(longRow, Model::images);
    EXPECT_EQ(toolTipAt(*table->viewport(), table->visualRect(wholeImages).center()), QString()) << "a whole value has none";
}

TEST_F(BrivelCloudQidoStudyTableViewTest, TheSelectionIsTheScreensAndSurvivesASearchThatHidesIt)
{
    showWithStudies(list({study("1.1", "Alpha^Ann", 1), study("1.2", "Beta^Bob", 2), study("1.3", "Gamma^Gus", 3)}));
    // Row 0 is selected, then a Ctrl-click adds row 2, giving studies 1.1 and 1.3.
    view->table()->selectRow(0);
    QTest::mouseClick(view->table()->viewport(), Qt::LeftButton, Qt::ControlModifier, cellCentre(2, 1));
    const QSet<QString> selected = view->screenModel().selectedStudyIDs();
    EXPECT_EQ(selected.size(), 2);
    EXPECT_TRUE(labelShowing(*view, QStringLiteral("2 selected")));

    view->viewModel().setSearchText(QStringLiteral("beta"));   // hides both selected rows
    EXPECT_EQ(view->table()->model()->rowCount(), 1);
    // The selection lives in the screen model, so hiding rows in the view does not change it.
    EXPECT_EQ(view->screenModel().selectedStudyIDs(), selected);
    EXPECT_TRUE(view->table()->selectionModel()->selectedRows().isEmpty());
    view->viewModel().setSearchText({});
    EXPECT_EQ(view->table()->selectionModel()->selectedRows().size(), 2) << "the table shows the screen's selection";

    // Delete Selected asks three times with the whole selection's count, then deletes both.
    replies.insert("/cloud/studies/1.1", ScriptedReply::json(200, "{}"));
    replies.insert("/cloud/studies/1.3", ScriptedReply::json(200, "{}"));
    replies.insert(studiesTarget, ScriptedReply::dicomJson(200, list({study("1.2", "Beta^Bob", 2)})));
    // Each answer is the index of the button pressed; 0 goes on at every one of the three steps.
    alerts.answers = {0, 0, 0};
    button(*view, QStringLiteral("Delete Selected"))->click();
    // Polls, because the deletions and the re-query finish asynchronously after the click.
    ASSERT_TRUE(eventually([this] { return view->screenModel().selectedStudyIDs().isEmpty(); }));
    ASSERT_EQ(alerts.shown.size(), 3);
    EXPECT_EQ(alerts.shown.at(0).informativeText,
              QStringLiteral("You selected 2 studies. Continue to the next confirmation."));
    EXPECT_EQ(alerts.shown.at(2).messageText, QStringLiteral("Final Confirmation (3/3)"));
    EXPECT_EQ(alerts.shown.at(2).buttons, (QStringList{QStringLiteral("Delete"), QStringLiteral("Cancel")}));
    // After the re-query only Beta Bob is left; the caret in the PN value is shown as a space.
    EXPECT_EQ(column(BrivelCloudQidoStudyTableModel::patientName), QStringList{QStringLiteral("Beta Bob")});
}

TEST_F(BrivelCloudQidoStudyTableViewTest, RowActionsOpenTheSeriesSheetOnlyForAStudyWithAUid)
{
    showWithStudies(list({study("1.1", "Alpha^Ann", 1), study("", "No^Uid", 2)}));
    replies.insert(seriesTarget("1.1"), ScriptedReply::dicomJson(200, list({series("1.1.2", 2), series("1.1.1", 1)})));
    // Rows may be sorted, so the row holding 1.1 is looked up. With only two rows, the other index
    // is 1 minus it.
    const int withUid = column(BrivelCloudQidoStudyTableModel::studyUid).indexOf(QStringLiteral("1.1"));
    const int withoutUid = 1 - withUid;

    // Details of the row without UID, and a double click with it alone selected, open nothing.
    QTest::mouseClick(view->table()->viewport(), Qt::LeftButton, {}, cellCentre(withoutUid, 0));
    view->table()->selectRow(withoutUid);
    QTest::mouseDClick(view->table()->viewport(), Qt::LeftButton, {}, cellCentre(withoutUid, 2));
    // Lets any queued open take place, so the checks below see whether one was requested.
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->screenModel().presentedSeriesStudy());
    EXPECT_FALSE(sheet());

    // With both rows selected, Details of one (a click without modifier) opens its series and
    // leaves the selection and its highlight as they were.
    QTest::mouseClick(view->table()->viewport(), Qt::LeftButton, Qt::ControlModifier, cellCentre(withUid, 2));
    const QSet<QString> both = view->screenModel().selectedStudyIDs();
    ASSERT_EQ(both.size(), 2);
    QTest::mouseClick(view->table()->viewport(), Qt::LeftButton, {}, cellCentre(withUid, 0));
    ASSERT_TRUE(view->screenModel().presentedSeriesStudy());
    EXPECT_EQ(view->screenModel().presentedSeriesStudy()->studyInstanceUIDRaw, QStringLiteral("1.1"));
    EXPECT_EQ(view->screenModel().selectedStudyIDs(), both);
    EXPECT_EQ(view->table()->selectionModel()->selectedRows().size(), 2);
    // The sheet is created and its series are loaded asynchronously.
    ASSERT_TRUE(eventually([this] { return sheet() && sheet()->viewModel().allRows().size() == 2; }));
    QTableWidget* table = sheet()->table();
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), QStringLiteral("Series #"));
    // The reply lists series 2 before series 1, but the sheet shows them by series number
    // ascending.
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("1"));
    EXPECT_EQ(table->item(1, 0)->text(), QStringLiteral("2"));
    // Only one fetch started, so the earlier clicks on the study without a UID started none.
    EXPECT_EQ(logger.eventsOf(GatewayLogAction::brivelCloudSeriesFetchStarted).size(), 1);
}

TEST_F(BrivelCloudQidoStudyTableViewTest, TheSeriesSheetAsksThreeTimesBeforeDeletingAndCancelKeepsEverything)
{
    showWithStudies(list({study("1.1", "Alpha^Ann", 1)}));
    replies.insert(seriesTarget("1.1"),
                   ScriptedReply::dicomJson(200, list({series("1.1.1", 1), series("1.1.2", 2), series("1.1.3", 3)})));
    view->screenModel().presentSeries(view->viewModel().allRows().first());
    ASSERT_TRUE(eventually([this] { return sheet() && sheet()->viewModel().allRows().size() == 3; }));
    BrivelCloudQidoSeriesTableSheet& shown = *sheet();
    QAbstractButton* deleteButton = button(shown, QStringLiteral("Delete Selected"));
    // Delete is disabled while nothing is selected.
    EXPECT_FALSE(deleteButton->isEnabled());
    shown.table()->selectRow(0);
    // Rows are ordered by series number, so rows 0 and 2 hold 1.1.1 and 1.1.3.
    QTest::mouseClick(shown.table()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      shown.table()->visualItemRect(shown.table()->item(2, 1)).center());
    EXPECT_EQ(shown.selectedSeriesIDs(), (QSet<QString>{QStringLiteral("1.1.1"), QStringLiteral("1.1.3")}));
    ASSERT_TRUE(deleteButton->isEnabled());

    // Cancel at each of the three steps sends nothing and keeps the selection.
    for (const QList<int>& answers : {QList<int>{1}, QList<int>{0, 1}, QList<int>{0, 0, 1}}) {
        SCOPED_TRACE(answers.size());
        alerts.shown.clear();
        alerts.answers = answers;
        deleteButton->click();
        // A cancel ends the flow, so the number of alerts shown equals the number of answers
        // given.
        EXPECT_EQ(alerts.shown.size(), answers.size());
        EXPECT_EQ(shown.selectedSeriesIDs().size(), 2);
    }
    // The third alert comes from the last pass, which cancelled only at the final step.
    EXPECT_EQ(alerts.shown.at(2).informativeText,
              QStringLiteral("This action is permanent. Delete 2 selected series now?"));
    // A delete targets /series/<uid>, whereas the list query targets /series? with its parameters.
    // No path containing "/series/" therefore means nothing was deleted.
    for (const QByteArray& target : targets())
        EXPECT_FALSE(target.contains("/series/")) << target.constData();

    // Delete replies for the two selected series, then a list reply that holds only the series
    // left over.
    replies.insert("/cloud/studies/1.1/series/1.1.1", ScriptedReply::json(200, "{}"));
    replies.insert("/cloud/studies/1.1/series/1.1.3", ScriptedReply::json(200, "{}"));
    replies.insert(seriesTarget("1.1"), ScriptedReply::dicomJson(200, list({series("1.1.2", 2)})));
    alerts.shown.clear();
    alerts.answers = {0, 0, 0};
    shown.table()->setFocus();
    QTest::keyClick(shown.table(), Qt::Key_Delete);   // the delete key asks the same
    ASSERT_EQ(alerts.shown.size(), 3);
    ASSERT_TRUE(eventually(
        [&shown] { return shown.selectedSeriesIDs().isEmpty() && !shown.viewModel().isDeleting(); }));
    EXPECT_EQ(shown.table()->rowCount(), 1);
    // Column 5 holds the series UID.
    EXPECT_EQ(shown.table()->item(0, 5)->text(), QStringLiteral("1.1.2"));
    EXPECT_FALSE(shown.viewModel().lastError());
}

TEST_F(BrivelCloudQidoStudyTableViewTest, OutsideTextsAreShownAsPlainText)
{
    // The name holds markup tags that must reach the table as literal characters.
    showWithStudies(list({study("1.1", "<b>Bold</b>^<i>Name</i>", 1)}));
    EXPECT_EQ(column(BrivelCloudQidoStudyTableModel::patientName),
              QStringList{QStringLiteral("<b>Bold</b> <i>Name</i>")});

    // The sheet's study line puts every value in as it is, in one pass: a value that looks like a
    // placeholder stays as it is.
    BrivelCloudQidoStudyRow row = view->viewModel().allRows().first();
    // The row is a copy, so the screen's own rows stay unchanged.
    row.studyDescription = QStringLiteral("%2 <u>desc</u>");
    row.patientID = QStringLiteral("%1");
    EXPECT_EQ(BrivelCloudQidoSeriesTableSheet::studyText(BrivelCloudSeriesStudyContext::of(row)),
              QStringLiteral("Study: %2 <u>desc</u> | Patient: <b>Bold</b> <i>Name</i> (%1) | UID: 1.1"));

    // A server message in the status line.
    const QString message = QStringLiteral("<a href=\"x\">Cloud</a> down");
    // A 400 reply whose message holds a link tag. The error must carry the message verbatim, and
    // the status label must not render it.
    replies.insert(studiesTarget,
                   ScriptedReply::json(400, R"({"errorCode":900,"message":"<a href=\"x\">Cloud</a> down"})"));
    awaitTask(view->screenModel().startQuery(QStringLiteral("manual_query_button")));
    ASSERT_TRUE(view->viewModel().lastError());
    EXPECT_TRUE(view->viewModel().lastError()->contains(message)) << view->viewModel().lastError()->toStdString();
    // The status line is found by the exact text of the error.
    QLabel* status = labelShowing(*view, *view->viewModel().lastError());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->textFormat(), Qt::PlainText);
    // Every label on the screen is also checked, not only the status line.
    for (const QLabel* label : view->findChildren<QLabel*>())
        EXPECT_NE(label->textFormat(), Qt::RichText) << label->text().toStdString();
}

TEST_F(BrivelCloudQidoStudyTableViewTest, SigningOutDismissesTheSheetAndClearsEveryRowAndTheGateBringsTheDashboard)
{
    showWithStudies(list({study("1.1", "Alpha^Ann", 1), study("1.2", "Beta^Bob", 2)}));
    replies.insert(seriesTarget("1.1"), ScriptedReply::dicomJson(200, list({series("1.1.1", 1)})));
    view->table()->selectRow(0);
    view->screenModel().presentSeries(view->viewModel().allRows().first());
    ASSERT_TRUE(eventually([this] { return sheet() && sheet()->viewModel().allRows().size() == 1; }));
    // A QPointer becomes null once the sheet is destroyed, which is how its dismissal is observed.
    QPointer<BrivelCloudQidoSeriesTableSheet> open = sheet();

    signOut();
    // Polled, because the sheet may be deleted later rather than at once.
    EXPECT_TRUE(eventually([&open] { return open.isNull(); })) << "the sheet goes with the account";
    EXPECT_EQ(view->table()->model()->rowCount(), 0);
    EXPECT_TRUE(view->viewModel().allRows().isEmpty());
    EXPECT_TRUE(view->screenModel().selectedStudyIDs().isEmpty());
    EXPECT_TRUE(labelShowing(*view, QStringLiteral("Sign in to load Brivel Cloud studies.")));
    EXPECT_FALSE(button(*view, QStringLiteral("Query"))->isEnabled());
    EXPECT_FALSE(button(*view, QStringLiteral("Delete Selected"))->isEnabled());

    // Counts openDashboard notifications posted while the Sign in button is clicked.
    int dashboardRequests = 0;
    QObject receiver;
    notifications.addObserver(NotificationNames::openDashboard, &receiver,
                              [&dashboardRequests](const QVariantMap&) { ++dashboardRequests; });
    QAbstractButton* signInButton = button(*view, QStringLiteral("Sign in"));
    ASSERT_TRUE(signInButton && signInButton->isVisible());
    signInButton->click();
    // The click must both request the sign-in sheet and post exactly one openDashboard
    // notification.
    EXPECT_TRUE(prompts.showSignInSheet());
    EXPECT_EQ(dashboardRequests, 1);

    // The next account starts from nothing and runs no query of its own.
    const qsizetype before = targets().size();
    signIn();
    EXPECT_EQ(view->table()->model()->rowCount(), 0);
    EXPECT_TRUE(labelShowing(*view, QStringLiteral("Set filters and click Query to load Brivel Cloud studies.")));
    for (const QByteArray& target : targets().mid(before))
        EXPECT_FALSE(target.startsWith("/cloud/studies")) << target.constData();
}

TEST_F(BrivelCloudQidoStudyTableViewTest, TheWindowIsBuiltOnceWhileOpenAndAfreshAfterItCloses)
{
    signIn();
    // The controller builds its window through the screen factory, using the same services as the
    // other tests.
    BrivelCloudStudiesWindowController controller(BrivelCloudStudiesWindowController::screen(services()));
    controller.show();
    QPointer<QWidget> first = controller.window();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Brivel Cloud Studies"));
    // The window opens at 1200 × 700, the same size the other tests give their views.
    EXPECT_EQ(first->size(), QSize(1200, 700));
    auto* screen = first->findChild<BrivelCloudQidoStudyTableView*>();
    ASSERT_TRUE(screen);
    replies.insert(studiesTarget, ScriptedReply::dicomJson(200, list({study("1.1", "Alpha^Ann", 1)})));
    replies.insert(seriesTarget("1.1"), ScriptedReply::dicomJson(200, list({series("1.1.1", 1)})));
    awaitTask(screen->screenModel().startQuery(QStringLiteral("manual_query_button")));
    ASSERT_EQ(screen->viewModel().allRows().size(), 1);
    BrivelCloudQidoStudyFilters filters = screen->viewModel().filters();
    filters.patientNameFilter = QStringLiteral("Ann");
    screen->viewModel().setFilters(filters);
    // Showing the window again while it is open reuses it. The rows and the edited filters both
    // stay.
    controller.show();
    EXPECT_EQ(controller.window(), first.data());
    EXPECT_EQ(screen->viewModel().allRows().size(), 1) << "the open window keeps what it holds";

    // Closed with the series sheet of one of its studies open: both go.
    screen->screenModel().presentSeries(screen->viewModel().allRows().first());
    QPointer<BrivelCloudQidoSeriesTableSheet> openSheet = screen->findChild<BrivelCloudQidoSeriesTableSheet*>();
    ASSERT_TRUE(eventually([&openSheet] { return openSheet && openSheet->viewModel().allRows().size() == 1; }));
    QPointer<BrivelCloudQidoStudyTableView> closedScreen(screen);
    // The controller forgets the window at once; the screen and sheet are destroyed afterwards,
    // which is why the next check polls.
    first->close();
    EXPECT_FALSE(controller.window()) << "forgotten while it closes";
    EXPECT_TRUE(eventually([&] { return closedScreen.isNull() && openSheet.isNull(); }))
        << "with its screen, view model and sheet";
    controller.show();
    ASSERT_TRUE(controller.window());
    EXPECT_NE(controller.window(), first.data());
    auto* fresh = controller.window()->findChild<BrivelCloudQidoStudyTableView*>();
    ASSERT_TRUE(fresh);
    // A fresh window starts from default filters and no rows.
    EXPECT_TRUE(fresh->viewModel().filters().patientNameFilter.isEmpty());
    EXPECT_TRUE(fresh->viewModel().allRows().isEmpty());
}

// The series sheet highlights exactly the series its count, alerts and Delete act on, whatever
// redraws it: clicks without modifiers, a search typed into it, Refresh and a sign-in check.
TEST_F(BrivelCloudQidoStudyTableViewTest, TheSeriesSheetHighlightsItsSelectionThroughSearchesRefreshesAndSignInChecks)
{
    showWithStudies(list({study("1.1", "Alpha^Ann", 1)}));
    // The series arrive as 10, 1, 3, 2; the sheet shows them in the order 2.5.1, 2.5.2, 2.5.3,
    // 2.5.10.
    replies.insert(seriesTarget("1.1"), ScriptedReply::dicomJson(200, list({series("2.5.10", 10), series("2.5.1", 1),
                                                                             series("2.5.3", 3), series("2.5.2", 2)})));
    view->screenModel().presentSeries(view->viewModel().allRows().first());
    ASSERT_TRUE(eventually([this] { return sheet() && sheet()->viewModel().allRows().size() == 4; }));
    BrivelCloudQidoSeriesTableSheet& shown = *sheet();
    QTableWidget* table = shown.table();
    // Rows move with each sort and search, so they are looked up by the UID in column 5. The
    // lookup returns -1 when the UID is not shown.
    const auto rowOf = [table](const QString& uid) {
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->item(row, 5)->text() == uid)
                return row;
        }
        return -1;
    };
    // Clicks column 1 of the row holding the UID. The ASSERT inside the lambda returns only from
    // the lambda.
    const auto click = [table, &rowOf](const QString& uid, Qt::KeyboardModifiers modifiers) {
        const int row = rowOf(uid);
        ASSERT_GE(row, 0) << uid.toStdString();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, table->visualItemRect(table->item(row, 1)).center());
    };
    // The UIDs of the rows the table itself highlights, to compare against what the sheet reports
    // as selected.
    const auto highlighted = [table] {
        QSet<QString> uids;
        for (const QModelIndex& index : table->selectionModel()->selectedRows())
            uids.insert(table->item(index.row(), 5)->text());
        return uids;
    };
    const QSet<QString> three{QStringLiteral("2.5.1"), QStringLiteral("2.5.2"), QStringLiteral("2.5.3")};

    click(QStringLiteral("2.5.1"), Qt::NoModifier);
    // Because rows are ordered by number, a Shift-click from 2.5.1 to 2.5.3 covers 2.5.1, 2.5.2
    // and 2.5.3.
    click(QStringLiteral("2.5.3"), Qt::ShiftModifier);
    ASSERT_EQ(shown.selectedSeriesIDs(), three);
    EXPECT_EQ(highlighted(), three);

    auto* search = shown.findChild<QLineEdit*>();
    ASSERT_TRUE(search);
    // Only 2.5.2 contains this text, so one row stays visible.
    QTest::keyClicks(search, QStringLiteral("2.5.2"));
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(highlighted(), QSet<QString>{QStringLiteral("2.5.2")});
    EXPECT_EQ(shown.selectedSeriesIDs(), three) << "hidden rows stay selected";
    EXPECT_TRUE(labelShowing(shown, QStringLiteral("3 selected")));
    search->clear();
    ASSERT_EQ(table->rowCount(), 4);
    EXPECT_EQ(highlighted(), three);

    // A baseline count of series fetches: Refresh must add one and the sign-in check one more.
    const qsizetype loads = logger.eventsOf(GatewayLogAction::brivelCloudSeriesFetchStarted).size();
    button(shown, QStringLiteral("Refresh"))->click();
    ASSERT_TRUE(eventually([&] {
        return logger.eventsOf(GatewayLogAction::brivelCloudSeriesFetchStarted).size() == loads + 1
               && !shown.viewModel().isLoading();
    }));
    EXPECT_EQ(highlighted(), three);
    awaitTask(auth.refresh(true));   // a sign-in check that keeps the account reloads the list
    ASSERT_TRUE(eventually([&] {
        return logger.eventsOf(GatewayLogAction::brivelCloudSeriesFetchStarted).size() == loads + 2
               && !shown.viewModel().isLoading();
    }));
    EXPECT_EQ(highlighted(), three);
    EXPECT_EQ(shown.selectedSeriesIDs(), three);

    // A click without a modifier makes that row the whole selection, and the alerts count it.
    click(QStringLiteral("2.5.10"), Qt::NoModifier);
    EXPECT_EQ(shown.selectedSeriesIDs(), QSet<QString>{QStringLiteral("2.5.10")});
    EXPECT_EQ(highlighted(), shown.selectedSeriesIDs());
    // Answer 1 cancels at the first step, which is enough to read the count the alert gives.
    alerts.answers = {1};
    button(shown, QStringLiteral("Delete Selected"))->click();
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown.at(0).informativeText, QStringLiteral("You selected 1 series. Continue to the next confirmation."));
}

TEST_F(BrivelCloudQidoStudyTableViewTest, SeriesNumberSortsAscendingOnItsFirstClick)
{
    showWithStudies(list({study("1.1", "Alpha^Ann", 1)}));
    // Numbers 10, 9 and 100 order differently as numbers (9, 10, 100) than as text.
    replies.insert(seriesTarget("1.1"), ScriptedReply::dicomJson(200, list({series("2.5.10", 10), series("2.5.9", 9),
                                                                             series("2.5.100", 100)})));
    view->screenModel().presentSeries(view->viewModel().allRows().first());
    ASSERT_TRUE(eventually([this] { return sheet() && sheet()->viewModel().allRows().size() == 3; }));
    QTableWidget* table = sheet()->table();
    const auto numbers = [table] {
        QStringList values;
        for (int row = 0; row < table->rowCount(); ++row)
            values << table->item(row, 0)->text();
        return values;
    };
    const QStringList ascending{QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("100")};
    // Before any click, the list is already in ascending series-number order.
    EXPECT_EQ(numbers(), ascending);
    QHeaderView* header = table->horizontalHeader();
    const QPoint centre(header->sectionViewportPosition(0) + header->sectionSize(0) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
    // The first click keeps ascending order instead of flipping to descending.
    EXPECT_EQ(numbers(), ascending) << "the first click sorts ascending";
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(numbers(), (QStringList{QStringLiteral("100"), QStringLiteral("10"), QStringLiteral("9")}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
}

// The sheet's signs: the clock or the red triangle before the status line, a symbol or a spinner
// in the empty results area, the spinner beside the deletion and the lock on the sign-in gate.
TEST_F(BrivelCloudQidoStudyTableViewTest, TheSeriesSheetShowsItsSigns)
{
    showWithStudies(list({study("1.1", "Alpha^Ann", 1)}));
    // An empty list, which must show the nothing-found state.
    replies.insert(seriesTarget("1.1"), ScriptedReply::dicomJson(200, "[]"));
    view->screenModel().presentSeries(view->viewModel().allRows().first());
    // A last-updated time marks the end of the load.
    ASSERT_TRUE(eventually([this] { return sheet() && sheet()->viewModel().lastUpdatedAt(); }));
    BrivelCloudQidoSeriesTableSheet& shown = *sheet();
    auto* statusSymbol = shown.findChild<QLabel*>(QStringLiteral("statusSymbol"));
    ASSERT_TRUE(statusSymbol);
    EXPECT_TRUE(statusSymbol->isVisible());
    // The clock symbol is kept so the error symbol can be told apart from it later.
    const QImage clock = statusSymbol->pixmap().toImage();
    auto* empty = shown.findChild<BrowserEmptyState*>();
    ASSERT_TRUE(empty && empty->isVisible());
    EXPECT_EQ(empty->symbol(), GatewaySymbols::squareStack3dUp);
    EXPECT_EQ(empty->text(), QStringLiteral("No Brivel Cloud series found."));

    // A 503 makes the load fail.
    replies.insert(seriesTarget("1.1"), ScriptedReply::json(503, "{}"));
    awaitTask(shown.viewModel().refresh(QStringLiteral("manual_refresh_button")));
    ASSERT_TRUE(shown.viewModel().lastError());
    EXPECT_TRUE(statusSymbol->isVisible());
    EXPECT_NE(statusSymbol->pixmap().toImage(), clock) << "the red triangle replaces the clock";
    EXPECT_EQ(empty->text(), QStringLiteral("Brivel Cloud series could not be loaded.")) << "not that nothing was found";
    EXPECT_EQ(empty->symbol(), GatewaySymbols::exclamationmarkTriangleFill);

    // A deletion in progress shows its spinner beside its text.
    replies.insert(seriesTarget("1.1"), ScriptedReply::dicomJson(200, list({series("2.5.1", 1)})));
    awaitTask(shown.viewModel().refresh(QStringLiteral("manual_refresh_button")));
    ScriptedReply slow = ScriptedReply::json(200, "{}");
    // The delay keeps the deletion running long enough for the checks that follow.
    slow.delay = std::chrono::milliseconds(400);
    replies.insert("/cloud/studies/1.1/series/2.5.1", slow);
    shown.setSelectedSeriesIDs({QStringLiteral("2.5.1")});
    // The deletion is started through the sheet's own methods rather than the Delete button.
    shown.deleteSelectedRows();
    ASSERT_TRUE(shown.viewModel().isDeleting());
    QLabel* deleting = labelShowing(shown, QStringLiteral("Deleting selected series…"));
    ASSERT_TRUE(deleting && deleting->isVisible());
    auto* spinner = deleting->parentWidget()->findChild<ActivityIndicator*>();
    ASSERT_TRUE(spinner);
    EXPECT_TRUE(spinner->isVisible());
    // Waits for the deletion to finish, so it does not outlive the test.
    ASSERT_TRUE(eventually([&shown] { return !shown.viewModel().isDeleting(); }));

    // Signed out, the gate shows its lock.
    int signInRequests = 0;
    // A second sheet whose signed-in check always returns false and whose sign-in callback counts
    // its calls.
    BrivelCloudQidoSeriesTableSheet signedOut(BrivelCloudSeriesStudyContext::of(view->viewModel().allRows().first()),
                                              services(), [] { return false; }, [&signInRequests] { ++signInRequests; });
    signedOut.show();
    auto* lock = signedOut.findChild<QLabel*>(QStringLiteral("signInGateLock"));
    ASSERT_TRUE(lock);
    EXPECT_TRUE(lock->isVisible());
    QAbstractButton* signInButton = button(signedOut, QStringLiteral("Sign in"));
    ASSERT_TRUE(signInButton && signInButton->isVisible());
    signInButton->click();
    EXPECT_EQ(signInRequests, 1);
}

// A failed query never says at the same time that nothing was found.
TEST_F(BrivelCloudQidoStudyTableViewTest, AFailedQueryIsNotShownAsNothingFound)
{
    // The view is built without running a query, so its first empty state can be checked.
    signIn();
    view = std::make_unique<BrivelCloudQidoStudyTableView>(services());
    view->resize(1200, 700);
    view->show();
    auto* empty = view->findChild<BrowserEmptyState*>();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), QStringLiteral("No query executed yet. Set filters and click Query."));
    EXPECT_EQ(empty->symbol(), GatewaySymbols::tray);

    replies.insert(studiesTarget, ScriptedReply::json(503, "{}"));
    awaitTask(view->screenModel().startQuery(QStringLiteral("manual_query_button")));
    ASSERT_TRUE(view->viewModel().lastError());
    EXPECT_EQ(empty->text(), QStringLiteral("Brivel Cloud studies could not be loaded."));
    EXPECT_EQ(empty->symbol(), GatewaySymbols::exclamationmarkTriangleFill);
    // Only labels visible within the view are checked, since hidden ones may still hold other
    // texts.
    for (const QLabel* label : view->findChildren<QLabel*>()) {
        if (label->isVisibleTo(view.get())) {
            EXPECT_FALSE(label->text().contains(QStringLiteral("No Brivel Cloud studies found"))) << label->text().toStdString();
        }
    }

    // A successful empty reply switches the empty state back to nothing found and the tray symbol.
    replies.insert(studiesTarget, ScriptedReply::dicomJson(200, "[]"));
    awaitTask(view->screenModel().startQuery(QStringLiteral("manual_query_button")));
    EXPECT_EQ(empty->text(), QStringLiteral("No Brivel Cloud studies found for the current filters."));
    EXPECT_EQ(empty->symbol(), GatewaySymbols::tray);
}
