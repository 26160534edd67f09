/*
 * Tests the listener card view model without widgets. They cover the state word as a pure function
 * of the receiving and listening flags, and starting and stopping through pressAction. They also
 * check that one model follows a listener switched by another model on the same services, that
 * pressAction only asks for the setup wizard while setup is incomplete, and that the title and
 * port texts are right. Look bundles the five visual properties of a state, and expectLook
 * compares all of them at once.
 */
#include "BrivelGateway/Dashboard/ListenerCardViewModel.h"

#include "BrivelGateway/App/DimseListenerViewModel.h"
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "tests/BrivelGateway/Dashboard/DashboardServicesFixture.h"

namespace {

class ListenerCardViewModelTest : public DashboardServicesFixture {
protected:
    // Owner object for the notification observer, so the observer lives exactly as long as the
    // fixture.
    QObject observing;
    int wizardRequests = 0;

    void SetUp() override
    {
        DashboardServicesFixture::SetUp();
        // Counts each openSetupWizard post, letting tests tell a start apart from a wizard
        // request.
        notifications.addObserver(NotificationNames::openSetupWizard, &observing,
                                  [this](const QVariantMap&) { ++wizardRequests; });
    }
    StoreListenerService& listener() { return store->listenerService(); }

    struct Look {
        QString state;
        QColor stateColor;
        QString action;
        QColor fillFrom;
        QColor fillTo;
    };
    // Stopped: red word, Start button filled with green fading from 0.72 to 0.52 opacity.
    static Look stopped()
    {
        return {QStringLiteral("STOPPED"), GatewayColors::red(), QStringLiteral("Start"),
                GatewayColors::withOpacity(GatewayColors::green(), 0.72),
                GatewayColors::withOpacity(GatewayColors::green(), 0.52)};
    }
    // Running: green word, Stop button filled with red from 0.80 to 0.60. RUNNING and RECEIVING
    // share this look and differ only in the word.
    static Look running(const QString& state)
    {
        return {state, GatewayColors::green(), QStringLiteral("Stop"), GatewayColors::withOpacity(GatewayColors::red(), 0.80),
                GatewayColors::withOpacity(GatewayColors::red(), 0.60)};
    }
    static void expectLook(const ListenerCardViewModel& card, const Look& look)
    {
        // Labels any failure below with the expected state word.
        SCOPED_TRACE(look.state.toStdString());
        EXPECT_EQ(card.stateText(), look.state);
        EXPECT_EQ(card.stateColor(), look.stateColor);
        EXPECT_EQ(card.actionTitle(), look.action);
        EXPECT_EQ(card.actionFillFrom(), look.fillFrom);
        EXPECT_EQ(card.actionFillTo(), look.fillTo);
    }
};

} // namespace

TEST_F(ListenerCardViewModelTest, TheStateWordPutsReceivingBeforeRunning)
{
    // Receiving takes precedence over listening. The last row covers receiving while not
    // listening, which still reads RECEIVING.
    const struct {
        bool receiving;
        bool listening;
        const char* expected;
    } cases[] = {
        {false, false, "STOPPED"},
        {false, true, "RUNNING"},
        {true, true, "RECEIVING"},
        {true, false, "RECEIVING"},   // the last association still delivers while the listener stops
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(ListenerCardViewModel::stateText(c.receiving, c.listening), QString::fromLatin1(c.expected));
    }
}

TEST_F(ListenerCardViewModelTest, StartAndStopDriveTheListener)
{
    ListenerCardViewModel card(services());
    expectLook(card, stopped());

    card.pressAction();
    ASSERT_TRUE(listener().isListening());
    expectLook(card, running(QStringLiteral("RUNNING")));
    EXPECT_EQ(card.portText(), QString::number(listener().boundPort())) << "the port it answers on";

    appState.listener()->associationStarted(QStringLiteral("A"));
    expectLook(card, running(QStringLiteral("RECEIVING")));
    appState.listener()->associationEnded(QStringLiteral("A"));
    expectLook(card, running(QStringLiteral("RUNNING")));

    card.pressAction();
    EXPECT_FALSE(listener().isListening());
    expectLook(card, stopped());
    EXPECT_EQ(wizardRequests, 0);
}

// Both models share one services set. Presses on other must show up in card, which is never
// touched.
TEST_F(ListenerCardViewModelTest, ACardFollowsTheListenerSwitchedElsewhere)
{
    ListenerCardViewModel card(services());
    ListenerCardViewModel other(services());
    other.pressAction();
    ASSERT_TRUE(listener().isListening());
    expectLook(card, running(QStringLiteral("RUNNING")));
    other.pressAction();
    expectLook(card, stopped());
}

TEST_F(ListenerCardViewModelTest, WhileSetupIsRequiredStartOnlyAsksForTheWizard)
{
    // With completeSetup(false), one press posts exactly one wizard request; the listener stays
    // stopped and the look is unchanged.
    completeSetup(false);
    ListenerCardViewModel card(services());
    card.pressAction();
    EXPECT_EQ(wizardRequests, 1);
    EXPECT_FALSE(listener().isListening());
    expectLook(card, stopped());
}

TEST_F(ListenerCardViewModelTest, TitleAndPortAreTheSavedOnesAndThePortIsNeverGrouped)
{
    // The current default locale is kept and restored at the end. Under en_US, a locale-grouped
    // 11112 would read "11,112", so the expected "11112" shows that the port is formatted without
    // grouping.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    saveListenerForTests(defaults, 11112, false);
    ListenerCardViewModel card(services());
    EXPECT_EQ(card.aeTitle(), QStringLiteral("GATEWAY"));
    EXPECT_EQ(card.portText(), QStringLiteral("11112"));
    QLocale::setDefault(previous);
}
