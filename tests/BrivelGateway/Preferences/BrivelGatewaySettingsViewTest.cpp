/*
 * Tests the settings window: a sidebar list of three categories and one pane for the selected
 * category. A pane switched away from is disposed through deferred deletion, and selecting its
 * item again builds a new one. With no selection, a hint label is shown in place of a pane. A
 * terms-required notification turns the window to the account pane, and the setup wizard button
 * posts a request for the wizard. The fixture gives the view a store of its own and nobody signed
 * in, and counts the wizard requests with an observer.
 */
#include "BrivelGateway/Preferences/BrivelGatewaySettingsView.h"

#include "BrivelGateway/App/BrivelAuthViewModel.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/Preferences/AccountSettingsPane.h"
#include "BrivelGateway/Preferences/BrivelCloudSettingsPane.h"
#include "BrivelGateway/Preferences/ListenerSettingsPane.h"
#include "tests/BrivelGateway/App/StoreFixture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// The view over a store of its own and nobody signed in.
class BrivelGatewaySettingsViewTest : public StoreFixture {
protected:
    BrivelAuthViewModel auth{settings, notifications};
    std::unique_ptr<BrivelGatewaySettingsView> view;
    // Counts the openSetupWizard notifications seen by the observer added in SetUp.
    int wizardRequests = 0;

    void SetUp() override
    {
        StoreFixture::SetUp();
        // Registered before the view is built, so every press of the wizard button is counted.
        notifications.addObserver(NotificationNames::openSetupWizard, &auth, [this](const QVariantMap&) { ++wizardRequests; });
        view = std::make_unique<BrivelGatewaySettingsView>(
            BrivelGatewaySettingsView::Services{auth, *store, settings, notifications});
    }
    void TearDown() override
    {
        view.reset();
        // Destroys panes still waiting for deferred deletion before the store's listener is
        // stopped.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        store->listenerService().stopListening();
    }
    // Dereferences the first list widget found, so the view must contain one.
    QListWidget& sidebar() const { return *view->findChild<QListWidget*>(); }
    // Selects a row as a click on it does.
    void click(GatewaySettingsItem item) { sidebar().setCurrentRow(int(GatewaySettingsItems::all().indexOf(item))); }
    QString selectedTitle() const
    {
        const QList<QListWidgetItem*> selected = sidebar().selectedItems();
        // Returns an empty string when no row is selected.
        return selected.isEmpty() ? QString() : selected.first()->text();
    }
    bool showsHint() const
    {
        for (const QLabel* label : view->findChildren<QLabel*>()) {
            // isVisibleTo compares the label with the view itself, which works even though the
            // test never shows the window.
            if (label->text() == BrivelGatewaySettingsView::noSelectionText && label->isVisibleTo(view.get()))
                return true;
        }
        return false;
    }
    // Panes switched away from are deleted through posted events. Sending those events now lets
    // child counts and QPointer checks see the deletion.
    static void dropDisposedPanes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

template <typename Pane>
bool isPane(QWidget* widget)
{
    // qobject_cast gives null both for a null widget and for another pane type, so a missing pane
    // counts as a mismatch.
    return qobject_cast<Pane*>(widget) != nullptr;
}

} // namespace

TEST_F(BrivelGatewaySettingsViewTest, TheSidebarListsTheThreeCategoriesInOrderAndStartsOnTheAccountPane)
{
    QStringList titles;
    for (int row = 0; row < sidebar().count(); ++row)
        titles << sidebar().item(row)->text();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Account"), QStringLiteral("Listener Settings"),
                                   QStringLiteral("Brivel Cloud Settings")}));
    EXPECT_EQ(view->selection(), GatewaySettingsItem::account);
    EXPECT_EQ(selectedTitle(), QStringLiteral("Account"));
    EXPECT_TRUE(isPane<AccountSettingsPane>(view->pane()));
    EXPECT_FALSE(showsHint());
    // The window must be at least 860 by 580.
    EXPECT_GE(view->minimumWidth(), 860);
    EXPECT_GE(view->minimumHeight(), 580);
}

TEST_F(BrivelGatewaySettingsViewTest, ClickingARowShowsThatCategorysPaneAlone)
{
    struct Case {
        GatewaySettingsItem item;
        QString title;
        bool (*expectedPane)(QWidget*);
    };
    const Case cases[] = {
        {GatewaySettingsItem::listener, QStringLiteral("Listener Settings"), isPane<ListenerSettingsPane>},
        {GatewaySettingsItem::brivelCloud, QStringLiteral("Brivel Cloud Settings"), isPane<BrivelCloudSettingsPane>},
        {GatewaySettingsItem::account, QStringLiteral("Account"), isPane<AccountSettingsPane>},
        {GatewaySettingsItem::brivelCloud, QStringLiteral("Brivel Cloud Settings"), isPane<BrivelCloudSettingsPane>},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        click(c.item);
        dropDisposedPanes();
        EXPECT_EQ(view->selection(), c.item);
        EXPECT_EQ(selectedTitle(), c.title);
        EXPECT_TRUE(c.expectedPane(view->pane()));
        // Counts every pane among all descendants; after disposal, exactly one should remain.
        int panes = 0;
        for (QWidget* child : view->findChildren<QWidget*>()) {
            if (isPane<AccountSettingsPane>(child) || isPane<ListenerSettingsPane>(child)
                || isPane<BrivelCloudSettingsPane>(child))
                ++panes;
        }
        EXPECT_EQ(panes, 1) << "the pane switched away from is gone";
    }
}

TEST_F(BrivelGatewaySettingsViewTest, APaneIsBuiltAnewWhenItsItemIsSelectedAgainButKeptWhileItStaysSelected)
{
    click(GatewaySettingsItem::listener);
    auto* first = qobject_cast<ListenerSettingsPane*>(view->pane());
    ASSERT_TRUE(first);
    first->model().setAETitle(QStringLiteral("EDITED"));
    const QPointer<QWidget> firstPane(first);

    // Selecting the item already shown does not rebuild its pane, so its unsaved edit stays.
    view->setSelection(GatewaySettingsItem::listener);
    EXPECT_EQ(view->pane(), first) << "the item already shown keeps its pane and its edits";

    click(GatewaySettingsItem::account);
    // Leaving the listener item and coming back builds a new pane and a new model.
    click(GatewaySettingsItem::listener);
    dropDisposedPanes();
    EXPECT_TRUE(firstPane.isNull()) << "the earlier pane and its model are gone";
    auto* second = qobject_cast<ListenerSettingsPane*>(view->pane());
    ASSERT_TRUE(second);
    // The new model does not carry the edit made in the disposed pane.
    EXPECT_NE(second->model().aeTitle(), QStringLiteral("EDITED")) << "the new pane starts over";
}

TEST_F(BrivelGatewaySettingsViewTest, ClearingTheSelectionShowsTheHintInPlaceOfAPane)
{
    EXPECT_FALSE(showsHint());
    // Clearing the selection leaves no selection and no pane, and shows the hint.
    sidebar().clearSelection();
    EXPECT_EQ(view->selection(), std::nullopt);
    EXPECT_EQ(view->pane(), nullptr);
    EXPECT_TRUE(showsHint());

    click(GatewaySettingsItem::brivelCloud);
    EXPECT_FALSE(showsHint());
    EXPECT_TRUE(isPane<BrivelCloudSettingsPane>(view->pane()));
}

TEST_F(BrivelGatewaySettingsViewTest, TermsRequiredTurnsToTheAccountPaneAndKeepsOneAlreadyShown)
{
    click(GatewaySettingsItem::listener);
    // From the listener pane, a terms-required notification selects the account item.
    notifications.post(NotificationNames::brivelCloudTermsRequired);
    EXPECT_EQ(view->selection(), GatewaySettingsItem::account);
    EXPECT_EQ(selectedTitle(), QStringLiteral("Account"));
    QWidget* account = view->pane();
    EXPECT_TRUE(isPane<AccountSettingsPane>(account));

    // A second notification while the account pane is shown keeps that same pane object.
    notifications.post(NotificationNames::brivelCloudTermsRequired);
    EXPECT_EQ(view->pane(), account) << "the account pane already shown runs its own terms check";

    // With nothing selected, the notification still brings up the account pane.
    sidebar().clearSelection();
    notifications.post(NotificationNames::brivelCloudTermsRequired);
    EXPECT_TRUE(isPane<AccountSettingsPane>(view->pane()));
}

TEST_F(BrivelGatewaySettingsViewTest, TheSetupWizardButtonAsksForTheWizardOncePerPressAndChangesNothingHere)
{
    click(GatewaySettingsItem::brivelCloud);
    QWidget* pane = view->pane();
    QPushButton* button = nullptr;
    // Finds the button by its title; if several had that text, the last one found would win.
    for (QPushButton* found : view->findChildren<QPushButton*>()) {
        if (found->text() == BrivelGatewaySettingsView::setupWizardTitle)
            button = found;
    }
    ASSERT_TRUE(button);
    // Each press posts one wizard request, and neither the selection nor the pane changes.
    button->click();
    button->click();
    EXPECT_EQ(wizardRequests, 2);
    EXPECT_EQ(view->selection(), GatewaySettingsItem::brivelCloud);
    EXPECT_EQ(view->pane(), pane);
}
