/*
 * Tests the popover widget built on the fixture's view model. SetUp creates a
 * BrivelGatewayMenuView at its fixed width and 500 pixels high and shows it. TearDown destroys the
 * view before the fixture tears down, so the view never outlives the model. Helpers collect the
 * visible label and button texts, find a button by its text and reach the More button's drop-down
 * menu. The tests change the model or app state, then check the visible texts, the notification
 * each control posts, the menu's order and how the column's rows are spaced and scroll.
 */
#include "BrivelGateway/Tray/BrivelGatewayMenuView.h"

#include "BrivelGateway/WindowKit/ToggleSwitch.h"
#include "tests/BrivelGateway/Tray/MenuFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Eventually.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Registers the cloud environment for this file, as the fixture needs; Google Test owns and
// deletes it.
const auto* const brivelGatewayMenuViewTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

class BrivelGatewayMenuViewTest : public MenuFixture {
protected:
    std::unique_ptr<BrivelGatewayMenuView> view;

    void SetUp() override
    {
        MenuFixture::SetUp();
        // The view is built on the model the fixture just made, which is why it comes after
        // MenuFixture::SetUp.
        view = std::make_unique<BrivelGatewayMenuView>(*model);
        view->resize(BrivelGatewayMenuView::fixedWidth, 500);
        // Showing the view gives isVisibleTo and the layouts real states to report.
        view->show();
    }
    void TearDown() override
    {
        // The view goes first because it holds a reference to the model the fixture is about to
        // destroy.
        view.reset();
        MenuFixture::TearDown();
    }

    // The texts of the labels and buttons a user sees now.
    QStringList shownTexts() const
    {
        QStringList texts;
        // Visibility is judged relative to the view, so a widget under a hidden parent counts as
        // hidden; empty texts are skipped, so icon-only buttons and blank labels never appear.
        for (const QLabel* label : view->findChildren<QLabel*>()) {
            if (label->isVisibleTo(view.get()) && !label->text().isEmpty())
                texts << label->text();
        }
        for (const QAbstractButton* button : view->findChildren<QAbstractButton*>()) {
            if (button->isVisibleTo(view.get()) && !button->text().isEmpty())
                texts << button->text();
        }
        return texts;
    }
    QAbstractButton* button(const QString& text) const
    {
        // Returns the first button with exactly this text, or nullptr; callers assert on the
        // result before using it.
        for (QAbstractButton* found : view->findChildren<QAbstractButton*>()) {
            if (found->text() == text)
                return found;
        }
        return nullptr;
    }
    QMenu* moreMenu() const
    {
        QAbstractButton* more = button(QStringLiteral("More"));
        // qobject_cast yields nullptr when More is missing or is not a push button, and then no
        // menu is returned.
        auto* pushButton = qobject_cast<QPushButton*>(more);
        return pushButton ? pushButton->menu() : nullptr;
    }
    QAction* menuAction(const QString& text) const
    {
        // Looks up a More-menu item by its exact text, giving nullptr when none matches.
        for (QAction* action : moreMenu()->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }
};

} // namespace

TEST_F(BrivelGatewayMenuViewTest, TheViewShowsTheTextsOfEachState)
{
    // Texts that must be visible in every state, checked in addition to each case's own list.
    const QStringList always = {QStringLiteral("Brivel Gateway"),     QStringLiteral("Received Images"),
                                QStringLiteral("Uploaded Images"),    QStringLiteral("Upload Failures"),
                                QStringLiteral("Open Dashboard"),     QStringLiteral("Check for Updates…"),
                                QStringLiteral("Preferences…"),       QStringLiteral("More")};
    // The cases run in order on one view, and each arrange step builds on the state left by the
    // one before. "signed in" follows the signed-out opening, and "listener off" clicks the switch
    // that "listener on" turned on.
    const struct {
        const char* name;
        std::function<void()> arrange;
        QStringList shown;
        QStringList hidden;
    } cases[] = {
        {"opening", [] {},
         {QStringLiteral("Checking sign-in status…"), QStringLiteral("Checking…"), QStringLiteral("Start Listener"),
          QStringLiteral("Stopped"), QStringLiteral("0")},
         {QStringLiteral("Sign in"), QStringLiteral("Manage"), QStringLiteral("Sign out")}},
        {"signed out", [this] { awaitTask(model->appear()); },
         {QStringLiteral("Sign in required"), QStringLiteral("Sign in"), QStringLiteral("Connected to Brivel Cloud")},
         {QStringLiteral("Checking…"), QStringLiteral("Manage"), QStringLiteral("Sign out")}},
        {"signed in",
         [this] {
             signInAs(QStringLiteral("Clinic"));
             awaitTask(model->appear());
         },
         {QStringLiteral("Signed in as Clinic"), QStringLiteral("Manage"), QStringLiteral("Sign out")},
         {QStringLiteral("Checking…"), QStringLiteral("Sign in"), QStringLiteral("Sign in required")}},
        {"listener on",
         [this] {
             completeSetup(true);
             // Clicking the switch goes through the view into the model. The status text is
             // checked here because the port is known only after the start.
             view->findChild<ToggleSwitch*>()->click();
             const QString status = QStringLiteral("Listening on Port %1").arg(store->listenerService().boundPort());
             EXPECT_TRUE(shownTexts().contains(status)) << status.toStdString();
         },
         {QStringLiteral("Stop Listener")},
         {QStringLiteral("Start Listener"), QStringLiteral("Stopped")}},
        {"listener off", [this] { view->findChild<ToggleSwitch*>()->click(); },
         {QStringLiteral("Start Listener"), QStringLiteral("Stopped")},
         {QStringLiteral("Stop Listener")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const QStringList texts = shownTexts();
        // Each case's shown texts are checked together with the always-present ones; the hidden
        // list must be entirely absent.
        for (const QString& text : always + c.shown)
            EXPECT_TRUE(texts.contains(text)) << text.toStdString();
        for (const QString& text : c.hidden)
            EXPECT_FALSE(texts.contains(text)) << text.toStdString();
    }
}

TEST_F(BrivelGatewayMenuViewTest, TheUpdateNoticeShowsTheMessageAsPlainText)
{
    // Found by object name, which is how the view marks this label.
    auto* message = view->findChild<QLabel*>(QStringLiteral("updateMessage"));
    ASSERT_TRUE(message);
    EXPECT_FALSE(message->isVisibleTo(view.get()));
    const QString text = QStringLiteral("Version <b>3.0</b> is available.");
    appState.prompts()->setUpdateBannerMessage(text);
    EXPECT_TRUE(message->isVisibleTo(view.get()));
    EXPECT_EQ(message->text(), text);
    // Plain text keeps the markup in the message from being rendered.
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    EXPECT_FALSE(button(QStringLiteral("Check for Updates…"))->icon().isNull()) << "the yellow sign";
    appState.prompts()->setUpdateBannerMessage(std::nullopt);
    EXPECT_FALSE(message->isVisibleTo(view.get()));
    EXPECT_TRUE(button(QStringLiteral("Check for Updates…"))->icon().isNull());

    // The sign-in status label is likewise found by object name and must also use plain text.
    auto* signIn = view->findChild<QLabel*>(QStringLiteral("signInStatus"));
    ASSERT_TRUE(signIn);
    EXPECT_EQ(signIn->textFormat(), Qt::PlainText) << "the display name comes from the cloud";
}

TEST_F(BrivelGatewayMenuViewTest, EachControlPostsItsRequest)
{
    const struct {
        QString control;
        bool inMenu;
        QString posted;
    } cases[] = {
        {QStringLiteral("Sign in"), false, NotificationNames::openSignIn},
        {QStringLiteral("Manage"), false, NotificationNames::openDashboard},
        {QStringLiteral("Open Dashboard"), false, NotificationNames::openDashboard},
        {QStringLiteral("Check for Updates…"), false, NotificationNames::checkForUpdatesRequested},
        {QStringLiteral("Preferences…"), false, NotificationNames::openPreferences},
        {QStringLiteral("Setup Wizard…"), true, NotificationNames::openSetupWizard},
        {QStringLiteral("Report a bug"), true, NotificationNames::openBugReport},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control.toStdString());
        // Cleared each round, so only the post of the current control is compared.
        posted.clear();
        // Items in the More menu are actions to trigger; every other control is a button to click.
        if (c.inMenu) {
            QAction* action = menuAction(c.control);
            ASSERT_TRUE(action);
            action->trigger();
        } else {
            QAbstractButton* control = button(c.control);
            ASSERT_TRUE(control);
            control->click();
        }
        EXPECT_EQ(posted, QStringList{c.posted});
    }
    // About posts nothing; it only calls the fixture's callback.
    menuAction(QStringLiteral("About Brivel Gateway"))->trigger();
    EXPECT_EQ(aboutShown, 1);
}

TEST_F(BrivelGatewayMenuViewTest, TheMoreMenuAndTheColumnHaveTheirShape)
{
    QStringList items;
    for (const QAction* action : moreMenu()->actions())
        items << (action->isSeparator() ? QStringLiteral("—") : action->text());
    EXPECT_EQ(items, (QStringList{QStringLiteral("Setup Wizard…"), QStringLiteral("—"), QStringLiteral("Send feedback"),
                                  QStringLiteral("Report a bug"), QStringLiteral("About Brivel Gateway"),
                                  QStringLiteral("—"), QStringLiteral("Quit Brivel Gateway")}));
    // The width stays at 340 pixels.
    EXPECT_EQ(view->width(), 340);
    auto* scroll = view->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    // Both scroll bars are off, so any scrolling the column needs happens without visible bars.
    EXPECT_EQ(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(BrivelGatewayMenuViewTest, TheGroupsSpreadOverThePopoverAndScrollOnlyWhenTheyDoNotFit)
{
    // The same height SetUp gave the view; the padding is the gap expected below the last row.
    const int height = 500;
    const int padding = 12;
    auto* scroll = view->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    // The place in the popover of the column's row that holds the control.
    const auto rowOf = [this, scroll](const QString& text) {
        QWidget* row = button(text);
        while (row->parentWidget() != scroll->widget())
            row = row->parentWidget();
        return QRect(row->mapTo(view.get(), QPoint(0, 0)), row->size());
    };
    // Four repeats make the notice span several lines, enough with two of them to overflow the
    // 500-pixel height.
    const QString longNotice = QStringLiteral("A much longer notice than usual, so that it takes several lines of the popover. ")
                                   .repeated(4);
    // In this order, each case's layout differs from the one before it, which is still in place until
    // the nested layouts have answered the change (one pass of the event loop for each level).
    const struct {
        const char* name;
        std::optional<QString> notices;   // both notices with this text, or none
        bool fits;
    } cases[] = {
        {"the usual column", std::nullopt, true},
        {"two long notices", longNotice, false},
        {"two short notices", QStringLiteral("Update available."), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both notices are set to the same text, or both cleared when the case has none.
        appState.prompts()->setUpdateBannerMessage(c.notices);
        appState.prompts()->setReceivedFilesWaitingMessage(c.notices);
        // QRect::bottom() is top + height − 1, so adding 1 gives the row's lower edge.
        const auto bottom = [&] { return rowOf(QStringLiteral("Preferences…")).bottom() + 1; };
        // When the column fits, its last row ends at 500 − 12 = 488; when it does not, that row
        // extends past 500 and the column must scroll.
        if (c.fits)
            EXPECT_TRUE(eventually([&] { return bottom() == height - padding; })) << bottom() << ": the last row sits at the popover's bottom";
        else
            EXPECT_TRUE(eventually([&] { return bottom() > height; })) << bottom() << ": the column scrolls";
        // One divider between each two of these rows: the room is shared evenly.
        const QRect dashboard = rowOf(QStringLiteral("Open Dashboard"));
        const QRect updates = rowOf(QStringLiteral("Check for Updates…"));
        const QRect bottomRow = rowOf(QStringLiteral("Preferences…"));
        // Equal gaps within one pixel show the spare room is split evenly between the dividers.
        EXPECT_NEAR(updates.top() - dashboard.bottom(), bottomRow.top() - updates.bottom(), 1);
    }
}
