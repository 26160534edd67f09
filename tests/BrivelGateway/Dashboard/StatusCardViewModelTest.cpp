/*
 * Tests the view model behind the status card, without widgets. The static helpers isCloudReady,
 * stateText and accountStatusText are checked as pure functions. The instance tests drive
 * appear(), refresh() and pressAction() against scripted replies and read the texts, symbols and
 * colors the model derives. appear() returns a QCoro task that pings the cloud first and then
 * checks the sign-in through the expiry and user42 requests. The first appearance also starts two
 * polls at the intervals given at construction.
 */
#include "BrivelGateway/Dashboard/StatusCardViewModel.h"

#include "BrivelGateway/App/BrivelCloudStatusViewModel.h"
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"
#include "tests/BrivelGateway/App/ScriptedCloudFixture.h"
#include "tests/BrivelGateway/Dashboard/DashboardServicesFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Eventually.h"

using namespace std::chrono_literals;
using AuthState = BrivelAuthViewModel::AuthState;

namespace {

const auto* const statusCardViewModelTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

class StatusCardViewModelTest : public ScriptedCloudFixture<DashboardServicesFixture> {
protected:
    // Each test gets a card from SetUp; a test may replace it with makeCard() for other intervals
    // or another account state.
    std::unique_ptr<StatusCardViewModel> card;

    void SetUp() override
    {
        ScriptedCloudFixture::SetUp();
        // Both intervals are an hour, so neither poll fires again while a test runs.
        card = makeCard({1h, 1h});
    }
    void TearDown() override
    {
        // The card is destroyed before the base fixture's teardown runs, so it never outlives the
        // services it was built over.
        card.reset();
        ScriptedCloudFixture::TearDown();
    }
    std::unique_ptr<StatusCardViewModel> makeCard(StatusCardViewModel::Intervals intervals)
    {
        return std::make_unique<StatusCardViewModel>(services(), intervals);
    }
};

} // namespace

TEST_F(StatusCardViewModelTest, TheWordsFollowTheAccountAndTheLastCheck)
{
    // Each row pairs an account state and cloud reachability with the expected readiness, state
    // word and account line; readiness is computed first and fed back into stateText.
    const struct {
        const char* name;
        AuthState auth;
        bool online;
        bool ready;
        QString state;
        QString account;
    } cases[] = {
        {"signed out, cloud reachable", AuthState::signedOut(), true, false, QStringLiteral("SIGNED OUT"),
         QStringLiteral("Not signed in")},
        {"signed out, cloud unreachable", AuthState::signedOut(), false, false, QStringLiteral("SIGNED OUT"),
         QStringLiteral("Not signed in")},
        {"signed in, no name, unreachable", AuthState::signedInAs(std::nullopt), false, false,
         QStringLiteral("UNREACHABLE"), QStringLiteral("Signed in")},
        {"signed in, empty name, reachable", AuthState::signedInAs(QString()), true, true, QStringLiteral("READY"),
         QStringLiteral("Signed in")},
        {"signed in with a name", AuthState::signedInAs(QStringLiteral("Clinic <b>North</b>")), true, true,
         QStringLiteral("READY"), QStringLiteral("Signed in as Clinic <b>North</b>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows show that the cloud is ready only when signed in and reachable. For example,
        // "signed in, no name, unreachable" gives false and so UNREACHABLE.
        EXPECT_EQ(StatusCardViewModel::isCloudReady(c.auth, c.online), c.ready);
        EXPECT_EQ(StatusCardViewModel::stateText(c.auth.signedIn, c.ready), c.state);
        // An empty name reads like no name, and a given name is inserted as it stands, markup
        // included.
        EXPECT_EQ(StatusCardViewModel::accountStatusText(c.auth), c.account);
    }
}

TEST_F(StatusCardViewModelTest, EachStateShowsItsSignsAndButton)
{
    const QColor red = GatewayColors::red();
    const QColor green = GatewayColors::green();
    const QColor blue = GatewayColors::blue();
    // For each state, the expected words, symbols, colors and action-button gradient that the
    // model reports once its checks end.
    const struct {
        const char* name;
        bool signedIn;
        ScriptedReply ping;
        QString state;
        QColor stateColor;
        QString accountSymbol;
        QColor accountColor;
        QString account;
        QString indicator;
        QColor indicatorColor;
        QString statusLine;
        QString action;
        QColor fillFrom;
        QColor fillTo;
    } cases[] = {
        {"signed out", false, ScriptedReply::json(200, "{}"), QStringLiteral("SIGNED OUT"), red, GatewaySymbols::lockFill,
         GatewayColors::white(0.70), QStringLiteral("Not signed in"), GatewaySymbols::exclamationmarkTriangleFill, red,
         QStringLiteral("Sign in required"), QStringLiteral("Sign in"), GatewayColors::withOpacity(blue, 0.80),
         GatewayColors::withOpacity(blue, 0.60)},
        {"unreachable", true, ScriptedReply::json(503, ""), QStringLiteral("UNREACHABLE"), red,
         GatewaySymbols::checkmarkCircleFill, GatewayColors::white(0.92), QStringLiteral("Signed in as Clinic"),
         GatewaySymbols::exclamationmarkTriangleFill, red, QStringLiteral("Brivel Cloud Unreachable"),
         QStringLiteral("Sign out"), GatewayColors::withOpacity(red, 0.82), GatewayColors::withOpacity(red, 0.62)},
        {"ready", true, ScriptedReply::json(200, "{}"), QStringLiteral("READY"), green,
         GatewaySymbols::checkmarkCircleFill, GatewayColors::white(0.92), QStringLiteral("Signed in as Clinic"),
         GatewaySymbols::checkmarkCircleFill, green, QStringLiteral("Connected to Brivel Cloud"),
         QStringLiteral("Sign out"), GatewayColors::withOpacity(red, 0.82), GatewayColors::withOpacity(red, 0.62)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A check still under way may have read the account as it was before this case.
        ASSERT_TRUE(eventually([&] { return !auth.refreshInFlight(); }));
        // Signing in as Clinic, or clearing the token, sets the account state this case's checks
        // will read.
        if (c.signedIn)
            signInAs(QStringLiteral("Clinic"));
        else
            NetworkSettings::setToken(std::nullopt);
        // insert() replaces any ping reply left by the previous case.
        replies.insert(ping, c.ping);
        // A fresh card per case, so appear() is that card's first showing and runs both checks.
        card = makeCard({1h, 1h});
        awaitTask(card->appear());
        // The last card's poll may start its first check while this card waits for the ping; this card's
        // own check then leaves the account to it.
        ASSERT_TRUE(eventually([&] { return !auth.refreshInFlight(); }));
        EXPECT_FALSE(card->isChecking());
        EXPECT_EQ(card->stateText(), c.state);
        EXPECT_EQ(card->stateColor(), c.stateColor);
        EXPECT_EQ(card->accountSymbol(), c.accountSymbol);
        EXPECT_EQ(card->accountSymbolColor(), c.accountColor);
        EXPECT_EQ(card->accountStatusText(), c.account);
        EXPECT_EQ(card->indicatorSymbol(), c.indicator);
        EXPECT_EQ(card->indicatorColor(), c.indicatorColor);
        EXPECT_EQ(card->statusLine(), c.statusLine);
        // The last-checked text holds a time or an error, so it is compared with the cloud status
        // model's own text rather than a fixed string.
        EXPECT_EQ(card->lastCheckedText(), card->cloudStatus().lastCheckedTextOrEmpty());
        EXPECT_FALSE(card->lastCheckedText().isEmpty()) << "the time of the check, or its error";
        EXPECT_EQ(card->actionTitle(), c.action);
        EXPECT_EQ(card->actionFillFrom(), c.fillFrom);
        EXPECT_EQ(card->actionFillTo(), c.fillTo);
    }
}

TEST_F(StatusCardViewModelTest, ARecheckCannotBeAskedForWhileACheckRuns)
{
    signInAs(QStringLiteral("Clinic"));
    awaitTask(card->appear());
    // Starting from READY makes the later READY-while-checking expectation meaningful.
    ASSERT_EQ(card->stateText(), QStringLiteral("READY"));
    const qsizetype before = targets().count(ping);
    replies[ping] = ScriptedReply::json(503, "");
    // The 200 ms delay keeps the first refresh running while the second refresh is asked for.
    replies[ping].delay = 200ms;

    card->refresh();
    EXPECT_TRUE(card->isChecking());
    EXPECT_EQ(card->statusLine(), QStringLiteral("Checking Brivel Cloud…"));
    EXPECT_EQ(card->stateText(), QStringLiteral("READY")) << "the last answer holds until the next one";
    card->refresh();   // dropped
    ASSERT_TRUE(eventually([&] { return !card->isChecking(); }));
    // One more ping, not two, shows the second refresh was dropped.
    EXPECT_EQ(targets().count(ping), before + 1);
    EXPECT_EQ(card->stateText(), QStringLiteral("UNREACHABLE"));
}

TEST_F(StatusCardViewModelTest, SignInRaisesTheSheetAndSignOutEndsTheSession)
{
    // While signed out, the action only raises the sheet.
    card->pressAction();
    EXPECT_TRUE(appState.prompts()->showSignInSheet());
    EXPECT_TRUE(targets().isEmpty()) << "signing in is the sheet's";
    // Lowering the flag again lets the final check prove that signing out does not raise the
    // sheet.
    appState.prompts()->setShowSignInSheet(false);

    signInAs(QStringLiteral("Clinic"));
    awaitTask(card->appear());
    ASSERT_TRUE(card->isSignedIn());
    replies.insert(logout, ScriptedReply::json(200, "{}"));
    card->pressAction();
    // Signing out goes through the logout request, so the test waits for the account state to
    // change.
    ASSERT_TRUE(eventually([&] { return !card->isSignedIn(); }));
    EXPECT_TRUE(targets().contains(logout));
    EXPECT_FALSE(appState.prompts()->showSignInSheet());
    EXPECT_EQ(card->actionTitle(), QStringLiteral("Sign in"));
}

TEST_F(StatusCardViewModelTest, EachShowingChecksTheCloudThenTheSignInAndStartsNoSecondPoll)
{
    signInAs(QStringLiteral("Clinic"));
    replies[ping].delay = 200ms;   // the cloud check is still under way when the test looks
    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(showing);
        // The task is kept rather than awaited, so the card can be inspected while the delayed
        // ping is still pending.
        QCoro::Task<> appearing = card->appear();
        // isChecking() is already true when appear() hands back its task, before any reply.
        EXPECT_TRUE(card->isChecking());
        ASSERT_TRUE(eventually([&] { return targets().count(ping) == showing; }));
        EXPECT_EQ(targets().count(expiry), showing - 1) << "the sign-in check waits for the cloud check";
        awaitTask(std::move(appearing));
        EXPECT_EQ(card->stateText(), QStringLiteral("READY"));
    }
    // Each showing yields exactly ping, expiry, user42 in that order; no extra pings show that the
    // polls started on the first showing did not fire during the test.
    EXPECT_EQ(targets(), (QList<QByteArray>{ping, expiry, user42, ping, expiry, user42}))
        << "one ping and one check per showing: the polls started once and wait their interval";
}

TEST_F(StatusCardViewModelTest, TheFirstShowingStartsBothPollsAtTheirIntervals)
{
    signInAs(QStringLiteral("Clinic"));
    // 20 and 30 ms intervals let each poll repeat several times within eventually()'s wait; four
    // of each request shows that both polls keep running after the first showing.
    card = makeCard({20ms, 30ms});
    awaitTask(card->appear());
    ASSERT_TRUE(eventually([&] { return targets().count(ping) >= 4 && targets().count(expiry) >= 4; }))
        << "pings: " << targets().count(ping) << ", sign-in checks: " << targets().count(expiry);
}

TEST_F(StatusCardViewModelTest, AShowingOutlivedByItsCardEndsWithoutTouchingIt)
{
    signInAs(QStringLiteral("Clinic"));
    replies[ping].delay = 300ms;   // the answer comes after the card is gone
    // The showing starts and its ping is sent before the card is destroyed; the awaited task must
    // then finish on its own and send no sign-in check.
    QCoro::Task<> appearing = card->appear();
    ASSERT_TRUE(eventually([&] { return targets().contains(ping); }));
    card.reset();
    awaitTask(std::move(appearing));
    EXPECT_FALSE(targets().contains(expiry)) << "nothing after the cloud check ran";
}
