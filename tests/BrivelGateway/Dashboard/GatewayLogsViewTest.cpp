/*
 * Tests the log screen's model, the text and card layout of one log row, and the custom list view,
 * and then a whole GatewayLogsView wired to the fixture's folder. GatewayLogsScreenModel wraps a
 * GatewayLogsViewModel and turns its state into a content kind, count and refresh lines, menu
 * titles and the delete confirmation. GatewayLogRowText and GatewayLogCard build what one row
 * shows, and GatewayLogListView lays out only the items in view and keeps its place across model
 * resets. Screen tests use the fixture's read gate to catch a load under way, and eventually to
 * wait for asynchronous results.
 */
#include "BrivelGateway/App/GatewayAlerts.h"
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/Dashboard/GatewayLogCard.h"
#include "BrivelGateway/Dashboard/GatewayLogListModel.h"
#include "BrivelGateway/Dashboard/GatewayLogListView.h"
#include "BrivelGateway/Dashboard/GatewayLogRowText.h"
#include "BrivelGateway/Dashboard/GatewayLogsView.h"
#include "BrivelGateway/Dashboard/LogFilterMenuButton.h"
#include "tests/BrivelGateway/Dashboard/GatewayLogsFixture.h"
#include "tests/support/Eventually.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStringListModel>
#include <QTest>

namespace {

using Level = GatewayLogsViewModel::LevelFilter;
using Category = GatewayLogsViewModel::CategoryFilter;
using Content = GatewayLogsScreenModel::Content;

// Answers every alert with one button and keeps what it was asked.
class AnsweringAlerts final : public GatewayAlerts {
public:
    explicit AnsweringAlerts(int answer) : m_answer(answer) {}
    // The answer is taken as the index of the pressed button: in the delete alert, 0 is Delete and
    // 1 is Cancel.
    int runModal(const Alert& alert) override
    {
        asked.append(alert);
        return m_answer;
    }
    // The About box is not used here, so it does nothing.
    void showAbout(const QString&, const QString&) override {}
    QList<Alert> asked;

private:
    int m_answer;
};

class GatewayLogsScreenTest : public GatewayLogsFixture {
protected:
    // The screen reads the fixture's folder through the gated reader, using the fixture's defaults
    // and clock.
    GatewayLogsScreenModel screen{defaults, options()};

    // True once a load has finished at least once: nothing is loading and a refresh date is set.
    bool loaded() { return eventually([&] { return !screen.logs().isLoading() && screen.logs().lastRefreshDate(); }); }
    // Waits until the filter shows the given number of rows.
    bool filtered(qsizetype shown) { return eventually([&] { return screen.logs().filteredIndexes().size() == shown; }); }
};

TEST_F(GatewayLogsScreenTest, FirstShowingLoadsAtOnceAndKeepsRefreshingUntilHidden)
{
    writeWithLogger({event("A", noon)}, noon);
    // Before any load there is no refresh line, and the count is zero.
    EXPECT_TRUE(screen.autoRefreshEnabled());   // nothing stored yet: on
    EXPECT_EQ(screen.lastRefreshLine(), std::nullopt);
    EXPECT_EQ(screen.countLine(), "Showing 0 logs");

    // With reads held, showing the screen starts a load. Until it ends, the content stays empty
    // and the loading text is shown.
    holdReads();
    screen.shown();

    EXPECT_TRUE(screen.logs().isLoading());
    EXPECT_EQ(screen.content(), Content::empty);
    EXPECT_EQ(screen.emptyText(), "Loading logs…");
    releaseReads();
    ASSERT_TRUE(loaded());
    EXPECT_TRUE(screen.logs().isAutoRefreshEnabled());
    // The refresh line formats the injected clock with the same timeText that rows use.
    EXPECT_EQ(screen.lastRefreshLine(), "Last refresh: " + GatewayLogRowText::timeText(clock));
    ASSERT_TRUE(filtered(1));
    EXPECT_EQ(screen.content(), Content::list);

    // Another event appears on the disk; the next round of the refresh lists it.
    writeWithLogger({event("B", noon.addSecs(1))}, noon.addSecs(1));
    // The second row arrives through the timer that showing started, with no reload called.
    EXPECT_TRUE(filtered(2));

    // Hiding stops the timer but leaves the stored choice untouched.
    screen.hidden();
    EXPECT_FALSE(screen.logs().isAutoRefreshEnabled());
    EXPECT_TRUE(screen.autoRefreshEnabled());   // the stored choice is left as it was
}

TEST_F(GatewayLogsScreenTest, TheSwitchIsStoredAndAScreenWithItOffLoadsOnce)
{
    screen.setAutoRefreshEnabled(false);
    EXPECT_FALSE(screen.logs().isAutoRefreshEnabled());
    // The switch is stored as a boolean under the view model's key.
    EXPECT_EQ(defaults.value(GatewayLogsViewModel::autoRefreshEnabledKey), UserDefaults::Value(false));

    // A screen created later reads the stored off. Showing it still loads once but starts no
    // timer.
    GatewayLogsScreenModel next(defaults, options());
    EXPECT_FALSE(next.autoRefreshEnabled());
    holdReads();
    next.shown();
    EXPECT_TRUE(next.logs().isLoading());
    EXPECT_FALSE(next.logs().isAutoRefreshEnabled());
    releaseReads();
    ASSERT_TRUE(eventually([&] { return !next.logs().isLoading(); }));

    // Turning the switch on starts the refresh at once and stores true.
    next.setAutoRefreshEnabled(true);
    EXPECT_TRUE(next.logs().isAutoRefreshEnabled());
    EXPECT_EQ(defaults.value(GatewayLogsViewModel::autoRefreshEnabledKey), UserDefaults::Value(true));
}

TEST_F(GatewayLogsScreenTest, CountLineHasNoSingularAndNamesTheTotalOnlyWhenFiltered)
{
    const struct {
        qsizetype shown, total;
        QString expected;
    } cases[] = {
        {0, 0, "Showing 0 logs"},
        {1, 1, "Showing 1 logs"},
        {120, 120, "Showing 120 logs"},
        {7, 120, "Showing 7 of 120 logs"},
        {0, 3, "Showing 0 of 3 logs"},
    };
    // With no filtering the count reads "Showing N logs", even for 1. When rows are filtered out
    // it reads "Showing N of M logs".
    for (const auto& each : cases)
        EXPECT_EQ(GatewayLogsScreenModel::countLine(each.shown, each.total), each.expected);
}

TEST_F(GatewayLogsScreenTest, MenusChooseByTitleAndResetBringsEveryFilterBack)
{
    EXPECT_EQ(GatewayLogsScreenModel::levelTitles(), (QStringList{"All Levels", "Debug", "Info", "Warning", "Error"}));
    EXPECT_EQ(GatewayLogsScreenModel::categoryTitles(),
              (QStringList{"All Categories", "Listener", "Receive", "Send", "Upload Queue", "Brivel Cloud"}));

    // Menus choose a filter by its title. The titles map to the filters in the order the title
    // lists give.
    screen.chooseLevel("Warning");
    screen.chooseCategory("Upload Queue");
    screen.logs().setSearchText("run-7");
    EXPECT_EQ(screen.logs().levelFilter(), Level::warning);
    EXPECT_EQ(screen.levelMenuTitle(), "Warning");
    EXPECT_EQ(screen.categoryMenuTitle(), "Upload Queue");

    // A reset made on the view model shows in the screen's menu titles, so the titles follow the
    // model's filters.
    screen.logs().resetFilters();
    EXPECT_EQ(screen.levelMenuTitle(), "All Levels");
    EXPECT_EQ(screen.categoryMenuTitle(), "All Categories");
    EXPECT_EQ(screen.logs().searchText(), "");
}

TEST_F(GatewayLogsScreenTest, ErrorStateGivesWayWhenALoadStartsAndAFailedDeleteIsNotReported)
{
    QDir().mkpath(QFileInfo(logDir).path());
    QFile blocker(logDir);   // a file where the folder should be: it cannot be listed
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The first load fails, and the screen switches to error content with a message.
    screen.shown();
    ASSERT_TRUE(eventually([&] { return screen.content() == Content::error; }));
    EXPECT_FALSE(screen.logs().loadErrorText().isEmpty());

    // What the screen shows when the reload that follows begins; the reload may fail again before
    // confirmDeleteLogs() returns, so this is taken at the start and not afterwards.
    std::optional<Content> contentWhenLoadBegan;
    // Records what the screen shows at the moment a load begins, before that load can fail again.
    QObject::connect(&screen.logs(), &GatewayLogsViewModel::loadingChanged, [&] {
        if (screen.logs().isLoading())
            contentWhenLoadBegan = screen.content();
    });
    // Confirming clears the flag and starts a reload. Clearing logs at a path that cannot be
    // listed must not throw from confirmDeleteLogs.
    screen.requestDeleteLogs();
    EXPECT_TRUE(screen.deleteConfirmationShown());
    EXPECT_NO_THROW(screen.confirmDeleteLogs());
    EXPECT_FALSE(screen.deleteConfirmationShown());
    ASSERT_TRUE(contentWhenLoadBegan.has_value());
    // When a load starts, the screen leaves the error content, and it returns to it only when that
    // load fails.
    EXPECT_NE(*contentWhenLoadBegan, Content::error);
    EXPECT_TRUE(eventually([&] { return screen.content() == Content::error; }));

    // With the blocking file gone and a log written, the next reload shows the list again.
    ASSERT_TRUE(QFile::remove(logDir));
    writeWithLogger({event("BACK", noon)}, noon);
    screen.logs().reload();
    EXPECT_TRUE(eventually([&] { return screen.content() == Content::list; }));
}

TEST(GatewayLogRowTextTest, BadgesDetailLinesDetailsAndErrorAreWrittenAsTheLogHasThem)
{
    GatewayLogEvent bare = event("E", noon, GatewayLogAction::uploadAttemptFailed, GatewayLogLevel::warning,
                                 GatewayLogCategory::updater);
    bare.outcome = GatewayLogOutcome::failed;
    // Badges give the level in capitals with its colour, then the category, then the outcome.
    const QList<GatewayLogRowText::Badge> badges = GatewayLogRowText::badges(bare);
    ASSERT_EQ(badges.size(), 3);
    EXPECT_EQ(badges[0].text, "WARNING");
    EXPECT_EQ(badges[0].fill.rgb(), GatewayColors::orange().rgb());
    EXPECT_EQ(badges[1].text, "updater");
    EXPECT_EQ(badges[2].text, "failed");
    EXPECT_EQ(badges[2].fill.rgb(), GatewayColors::green().rgb());   // green, even for a failure
    // An event without optional fields gives no detail lines, and empty details and error text.
    EXPECT_TRUE(GatewayLogRowText::detailLines(bare).isEmpty());
    EXPECT_EQ(GatewayLogRowText::detailsText(bare), "");
    EXPECT_EQ(GatewayLogRowText::errorText(bare), "");

    GatewayLogEvent full = bare;
    full.correlationId = "run-1";
    full.fileHash = "f00d";
    full.assocHash = "a55c";
    full.attempt = 3;
    full.fileSizeBytes = 512;
    full.details = QMap<QString, QString>{{"b", "2"}, {"a", "1"}, {"c", "3"}};
    full.error = GatewayLogError{"NSURLErrorDomain", -1001, "The request timed out."};
    // Detail lines come in this fixed order, with the size given in bytes and a B suffix.
    const QList<GatewayLogRowText::DetailLine> expected{
        {"Correlation:", "run-1"}, {"File:", "f00d"}, {"Assoc:", "a55c"}, {"Attempt:", "3"}, {"Size:", "512 B"}};
    EXPECT_EQ(GatewayLogRowText::detailLines(full), expected);
    // The details are sorted by key, since QMap keeps its keys in order, and joined as key=value
    // with two spaces between.
    EXPECT_EQ(GatewayLogRowText::detailsText(full), "a=1  b=2  c=3");
    // The error reads as its domain, then its code in parentheses, then its message.
    EXPECT_EQ(GatewayLogRowText::errorText(full), "Error NSURLErrorDomain (-1001): The request timed out.");

    GatewayLogEvent emptyDetails = bare;
    emptyDetails.details = QMap<QString, QString>{};
    // An empty details map gives the same empty text as no details at all.
    EXPECT_EQ(GatewayLogRowText::detailsText(emptyDetails), "");
}

TEST(GatewayLogCardTest, ABareEventShowsItsHeaderOnlyAndLongTextsAreCut)
{
    const GatewayLogRow bare{"x", event("E", noon), "a.jsonl", {}};
    const GatewayLogCard bareCard(bare, 900);
    // A bare event's card shows only its header: time, level, category, outcome and action. The
    // outcome of a default event reads "started".
    EXPECT_EQ(bareCard.texts(), (QStringList{GatewayLogRowText::timeText(noon), "INFO", "listener", "started",
                                             "listener_start_requested"}));

    GatewayLogRow wordy = bare;
    // The note is forty words of forty letters each, and the error message repeats a word two
    // hundred times. At width 500, the details are cut to three lines and the error to two.
    wordy.event.details = QMap<QString, QString>{{"note", QString(40, QLatin1Char('w')).append(' ').repeated(40)}};
    wordy.event.error = GatewayLogError{"Domain", 1, QStringLiteral("failed ").repeated(200)};
    const GatewayLogCard wordyCard(wordy, 500);
    const QStringList texts = wordyCard.texts();
    ASSERT_EQ(texts.size(), 5 + 3 + 2);   // header, three lines of details, two of error
    // The last line of the details (index 7) and the last line of the error (index 9) each end
    // with an ellipsis where the text was cut.
    EXPECT_TRUE(texts[7].endsWith(QChar(0x2026)));
    EXPECT_TRUE(texts[9].endsWith(QChar(0x2026)));
    EXPECT_GT(wordyCard.height(), bareCard.height());

    // A hash breaks anywhere rather than running out of the card.
    const QStringList hashLines = GatewayLogCard::wrappedLines(QString(64, 'f'), GatewayFonts::system(10), 120, 100);
    // A 64-character string with no spaces is still split into several lines, and joining them
    // gives it back with nothing lost or added.
    EXPECT_GT(hashLines.size(), 1);
    EXPECT_EQ(hashLines.join(QString()), QString(64, 'f'));
}

// Every item 50 pixels high; counts how often a height is asked.
class CountingDelegate final : public QAbstractItemDelegate {
public:
    // Mutable, because sizeHint is const.
    mutable int heightsAsked = 0;
    void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        ++heightsAsked;
        // The width comes from the option's rectangle, and the height is always 50.
        return {option.rect.width(), 50};
    }
};

TEST(GatewayLogListViewTest, AHundredThousandItemsAreLaidOutOnlyWhereTheyAreSeen)
{
    QStringList names;
    for (int i = 0; i < 100'000; ++i)
        names.append(QString::number(i));
    QStringListModel model(names);
    CountingDelegate delegate;
    GatewayLogListView view(model, delegate);
    view.resize(600, 300);
    view.show();
    QApplication::processEvents();

    EXPECT_EQ(view.visibleItems().first(), 0);
    // 2 + 50 + 540 = 592 pixels covers the top inset, item 0, and items 1 to 9 at 60 each with
    // their spacing, so item 10 starts exactly at the top.
    view.scrollByPixels(2 + 50 + 9 * 60);   // the top inset and the first item, then nine more with the space above each
    EXPECT_EQ(view.topItem(), 10);
    EXPECT_EQ(view.topOffset(), 0);
    // Going back 30 pixels puts item 9 at the top again.
    view.scrollByPixels(-30);
    EXPECT_EQ(view.topItem(), 9);

    // End jumps to the last item, and scrolling further leaves the visible items unchanged.
    QTest::keyClick(&view, Qt::Key_End);
    const QList<int> last = view.visibleItems();
    EXPECT_EQ(last.last(), 99'999);
    view.scrollByPixels(10'000);   // nothing lies beyond the end
    EXPECT_EQ(view.visibleItems(), last);
    // Fewer than 1,000 heights asked for 100,000 items shows that only the items near the view are
    // measured.
    EXPECT_LT(delegate.heightsAsked, 1'000);
}

// A list whose items are known by their text.
class NamedItems final : public QStringListModel {
public:
    using QStringListModel::QStringListModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Qt::UserRole is answered with the item's text, so after a reset the same text counts as
        // the same item.
        return QStringListModel::data(index, role == Qt::UserRole ? int(Qt::DisplayRole) : role);
    }
};

TEST(GatewayLogListViewTest, AResetKeepsTheItemAtTheTopUnlessTheListWasAtItsTop)
{
    const QStringList items{"a", "b", "c", "d", "e", "f", "g", "h"};
    NamedItems model(items);
    CountingDelegate delegate;
    GatewayLogListView view(model, delegate);
    view.resize(600, 120);
    view.show();

    view.scrollToItem(3);
    // Prepending "new" moves "d" from index 3 to 4, and the view follows it.
    model.setStringList(QStringList{"new"} + items);
    EXPECT_EQ(view.topItem(), 4);   // still "d"

    view.scrollToItem(0);
    // At the very top the view stays at item 0, so new items come into view.
    model.setStringList(QStringList{"newer", "new"} + items);
    EXPECT_EQ(view.topItem(), 0);   // at the top, the newest item comes into view

    view.scrollToItem(5);
    // "f" is no longer in the list, so the view goes back to the top.
    model.setStringList(QStringList{"x", "y"});
    EXPECT_EQ(view.topItem(), 0);   // the item is gone
}

TEST_F(GatewayLogsScreenTest, TheScreenListsTheLogAndDeletesItOnlyWhenConfirmed)
{
    writeWithLogger({event("A", noon), event("B", noon.addSecs(1), GatewayLogAction::uploadAttemptFailed,
                                               GatewayLogLevel::error, GatewayLogCategory::send)},
                    noon);
    for (const int answer : {1, 0}) {   // "Cancel", then "Delete"
        AnsweringAlerts alerts(answer);
        GatewayLogsView view(defaults, alerts, options());
        view.resize(1140, 700);
        view.show();
        ASSERT_TRUE(eventually([&] { return view.model().content() == Content::list; }));
        // Both rows are in view at once.
        EXPECT_EQ(view.list().visibleItems(), (QList<int>{0, 1}));
        const QStringList labels = [&] {
            QStringList texts;
            for (const QLabel* label : view.findChildren<QLabel*>())
                texts.append(label->text());
            return texts;
        }();
        EXPECT_TRUE(labels.contains("Transfer Logs"));
        EXPECT_TRUE(labels.contains("Showing 2 logs"));

        auto* level = view.findChild<LogFilterMenuButton*>(QStringLiteral("levelMenu"));
        ASSERT_NE(level, nullptr);
        // Index 4 is the fifth of levelTitles, and triggering it filters to error rows only.
        level->titlesMenu()->actions().at(4)->trigger();   // "Error"
        EXPECT_EQ(level->text(), "Error");
        EXPECT_TRUE(eventually([&] { return view.model().countLine() == "Showing 1 of 2 logs"; }));
        // Resetting brings both rows back before the delete is asked for.
        view.model().logs().resetFilters();

        view.model().requestDeleteLogs();
        ASSERT_TRUE(eventually([&] { return !alerts.asked.isEmpty(); }));
        EXPECT_EQ(alerts.asked.first().messageText, "Delete All Logs?");
        EXPECT_EQ(alerts.asked.first().buttons, (QStringList{"Delete", "Cancel"}));
        // Delete empties the rows, and Cancel keeps both.
        const qsizetype expectedRows = answer == 0 ? 0 : 2;
        EXPECT_TRUE(eventually([&] {
            return !view.model().logs().isLoading() && view.model().logs().rows().size() == expectedRows;
        }));
        // The folder is emptied only when the answer is Delete.
        EXPECT_EQ(fileNames().isEmpty(), answer == 0);
    }
}

} // namespace
