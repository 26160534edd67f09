/*
 * Widget tests for the status card. Each test builds a StatusCard over the fixture's services and
 * shows it, which starts its checks against scripted cloud replies. The test then waits with
 * eventually() for the asynchronous answers, looks up the card's parts by object name, and checks
 * their texts, enabled state, visibility and geometry. The fixture records every request target it
 * receives (targets()) and answers from the replies map. A test can therefore replace or delay a
 * reply and count how many requests went out.
 */
#include "BrivelGateway/Dashboard/StatusCard.h"

#include "BrivelGateway/WindowKit/ActivityIndicator.h"
#include "BrivelGateway/Dashboard/CardActionButton.h"
#include "BrivelGateway/Dashboard/CardValueRow.h"
#include "BrivelGateway/WindowKit/FittingLabel.h"
#include "BrivelGateway/Dashboard/StatusCardViewModel.h"
#include "tests/BrivelGateway/App/ScriptedCloudFixture.h"
#include "tests/BrivelGateway/Dashboard/DashboardServicesFixture.h"
#include "tests/support/Eventually.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// Registers a CloudTestEnvironment with googletest during static initialisation, before any test
// runs; googletest takes ownership of the environment, and the pointer is kept only so the call
// happens at load time.
const auto* const statusCardTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

// The scripted cloud fixture, layered over the dashboard services fixture, supplies services(),
// replies, targets(), signInAs() and appState to every test here.
class StatusCardTest : public ScriptedCloudFixture<DashboardServicesFixture> {
protected:
    // Finds a descendant of the card by type and object name; findChild searches recursively and
    // returns null when nothing matches, so tests assert on the result before clicking it.
    template <typename T>
    static T* part(const StatusCard& card, const char* name)
    {
        return card.findChild<T*>(QString::fromLatin1(name));
    }
};

} // namespace

TEST_F(StatusCardTest, SignedOutItAsksForASignInAndPressingItRaisesTheSheet)
{
    StatusCard card(services());
    // 270 by 240 is the size a card has on the dashboard.
    card.resize(270, 240);
    card.show();   // checks the cloud, then the sign-in
    // Both conditions are needed: the ping shows the check started, and isChecking() turning false
    // shows its answer has been applied to the texts read below.
    ASSERT_TRUE(eventually([&] { return targets().contains(ping) && !card.model().isChecking(); }));
    EXPECT_EQ(part<CardValueRow>(card, "state")->valueLabel()->text(), QStringLiteral("SIGNED OUT"));
    EXPECT_EQ(part<QLabel>(card, "account")->text(), QStringLiteral("Not signed in"));
    EXPECT_EQ(part<FittingLabel>(card, "statusLine")->text(), QStringLiteral("Sign in required"));
    CardActionButton* action = part<CardActionButton>(card, "action");
    ASSERT_TRUE(action);
    EXPECT_EQ(action->text(), QStringLiteral("Sign in"));

    // The click goes through the button's real mouse handling; the expected result is only the
    // sheet flag in the app state's prompts, with no request of its own.
    QTest::mouseClick(action, Qt::LeftButton);
    EXPECT_TRUE(appState.prompts()->showSignInSheet());
}

TEST_F(StatusCardTest, WhileACheckRunsTheSpinnerShowsAndTheRefreshButtonCannotBePressed)
{
    signInAs(QStringLiteral("Clinic"));
    StatusCard card(services());
    card.resize(270, 240);
    card.show();
    ASSERT_TRUE(eventually([&] { return part<CardValueRow>(card, "state")->valueLabel()->text() == QStringLiteral("READY"); }));
    auto* refresh = part<QAbstractButton>(card, "refresh");
    ASSERT_TRUE(refresh);
    EXPECT_EQ(refresh->toolTip(), QStringLiteral("Refresh"));
    EXPECT_TRUE(refresh->isEnabled());
    EXPECT_FALSE(part<ActivityIndicator>(card, "spinner")->isVisible());

    // A 503 with an empty body, delayed 300 ms, keeps the check running long enough to inspect the
    // busy state right after the click, and ends it as unreachable.
    replies[ping] = ScriptedReply::json(503, "");
    replies[ping].delay = 300ms;
    // Counting before the click lets the final check prove that the two clicks together sent
    // exactly one ping.
    const qsizetype pings = targets().count(ping);
    QTest::mouseClick(refresh, Qt::LeftButton);
    // These are read synchronously after the click, without eventually(), so the card must disable
    // the button and show the spinner before the reply arrives.
    EXPECT_FALSE(refresh->isEnabled());
    EXPECT_TRUE(part<ActivityIndicator>(card, "spinner")->isVisible());
    EXPECT_EQ(part<FittingLabel>(card, "statusLine")->text(), QStringLiteral("Checking Brivel Cloud…"));
    QTest::mouseClick(refresh, Qt::LeftButton);   // disabled: nothing

    ASSERT_TRUE(eventually([&] { return refresh->isEnabled(); }));
    // Exactly one more ping shows the second click, on the disabled button, sent nothing.
    EXPECT_EQ(targets().count(ping), pings + 1);
    EXPECT_FALSE(part<ActivityIndicator>(card, "spinner")->isVisible());
    EXPECT_EQ(part<CardValueRow>(card, "state")->valueLabel()->text(), QStringLiteral("UNREACHABLE"));
    // The account is still signed in, so the action stays "Sign out" even though the cloud is
    // unreachable.
    EXPECT_EQ(part<CardActionButton>(card, "action")->text(), QStringLiteral("Sign out"));
}

TEST_F(StatusCardTest, ALongFailureOfTheCloudShowsInFullWithinTheCard)
{
    // Scripts the pings to fail and returns the long text the lastChecked label is expected to
    // show.
    const QString message = failPingsWithALongExplanation();
    signInAs(QStringLiteral("Clinic"));
    // In a column, as the dashboard's row holds it: as tall as its content at its width.
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    // The column owns the card through its parent, so the card is deleted with the column at the
    // end of the test.
    auto* cardInColumn = new StatusCard(services(), &column);
    // Top alignment plus the stretch below keeps the layout from stretching the card to the
    // column's 600 px; the card gets only the height it asks for at its width.
    layout->addWidget(cardInColumn, 0, Qt::AlignTop);
    layout->addStretch(1);
    // The layout margins are added so that the card itself gets the dashboard width of 270.
    column.resize(270 + layout->contentsMargins().left() + layout->contentsMargins().right(), 600);
    column.show();
    StatusCard& card = *cardInColumn;
    auto* failure = part<QLabel>(card, "lastChecked");
    ASSERT_TRUE(failure);
    // Streaming the label's text into the failure message shows what it held if the wait times
    // out.
    ASSERT_TRUE(eventually([&] { return failure->text() == message; })) << failure->text().toStdString();
    // Every word shows: the label grows as tall as the whole text wrapped to its width (the card's layouts
    // answer the new text over a few passes of the event loop), and lies within the card.
    const auto needed = [&] {
        // The height the whole message needs at the label's current width; WrapAnywhere also
        // breaks words longer than a line, and the 10000 px box is tall enough that the result is
        // never cut off.
        return failure->fontMetrics()
            .boundingRect(QRect(0, 0, failure->width(), 10000), Qt::TextWordWrap | Qt::TextWrapAnywhere, message)
            .height();
    };
    // The check uses >= because the label may be taller than the text alone, for example with
    // margins.
    EXPECT_TRUE(eventually([&] { return failure->height() >= needed(); }))
        << failure->height() << " high, the text needs " << needed();
    // Maps the label's rectangle into card coordinates, so a label that grew past the card's
    // bottom would fail the containment check.
    const QRect inCard(failure->mapTo(&card, QPoint(0, 0)), failure->size());
    EXPECT_TRUE(card.rect().contains(inCard)) << inCard.x() << "," << inCard.y() << " " << inCard.width() << "×"
                                              << inCard.height() << " in " << card.width() << "×" << card.height();
}
