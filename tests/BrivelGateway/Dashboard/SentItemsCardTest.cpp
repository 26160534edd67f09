/*
 * Widget tests for the sent-items card against a scripted cloud server registered as a global test
 * environment. The fixture answers the storage endpoint with fixed figures and every other target
 * with 404. It builds the card through DashboardServices with a callback that counts cloud-studies
 * openings, and waits for the first storage load. Helpers collect child widgets by type, read
 * legend values, send synthetic enter and leave events, and find the tooltip currently shown in
 * the window. The tests cover signed-out and signed-in storage, tooltip text and placement, the
 * open-cloud action, the counters and arrows, and the speed label's animation.
 */
#include "BrivelGateway/Dashboard/SentItemsCard.h"

#include "BrivelGateway/App/BrivelAuthViewModel.h"
#include "BrivelGateway/Dashboard/CardMetricRow.h"
#include "BrivelGateway/Dashboard/DashboardServices.h"
#include "BrivelGateway/Dashboard/SentItemsCardViewModel.h"
#include "BrivelGateway/Dashboard/StorageHoverTooltip.h"
#include "BrivelGateway/Dashboard/StorageLegendItem.h"
#include "BrivelGateway/Dashboard/StorageUsageRing.h"
#include "BrivelGateway/Dashboard/UpArrowFlowOverlay.h"
#include "BrivelGateway/Dashboard/UploadSpeedValueLabel.h"
#include "BrivelAPI/Common/BrivelAPI.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Websocket/BrvWebSocketManager.h"

#include "tests/BrivelGateway/App/StoreFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/CloudTestEnvironment.h"
#include "tests/support/Eventually.h"
#include "tests/support/SignedInAccount.h"

#include <QAction>
#include <QEnterEvent>
#include <QImage>

using namespace std::chrono_literals;

namespace {

// Registers the environment at static initialisation; gtest takes ownership of it, and the pointer
// is kept only so the call can run at namespace scope.
const auto* const sentItemsCardTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

// The storage path the handler answers for user 42.
const QByteArray storageTarget = "/cloud/api/user/42/brivelcloud/storage";

class SentItemsCardTest : public StoreFixture {
protected:
    BrivelAuthViewModel auth{settings, notifications};
    int cloudStudiesOpened = 0;
    QHash<QByteArray, ScriptedReply> replies;
    std::unique_ptr<SentItemsCard> card;

    void SetUp() override
    {
        StoreFixture::SetUp();
        // Token and user id are global, so clearing them makes every test start signed out
        // whatever ran before.
        NetworkSettings::setToken(std::nullopt);
        NetworkSettings::setUserId(std::nullopt);
        // 10485760 KB allowance and 2621440 KB used. Dividing by 1048576 gives 10.00 GB and 2.50
        // GB, hence a 0.25 fraction and 7.50 GB free.
        replies.insert(storageTarget,
                       ScriptedReply::json(200, R"({"allowanceInKb": 10485760, "usedBrivelCloudDataInKb": 2621440})"));
        CloudTestEnvironment::server().setHandler([this](const RecordedRequest& request) {
            // Any target without a scripted reply gets a 404 with an empty JSON body.
            return replies.value(request.target, ScriptedReply::json(404, "{}"));
        });
    }
    void TearDown() override
    {
        // The card is destroyed before the socket stops and the handler is cleared. Clearing the
        // handler drops the lambda that captures this, so the shared server cannot call into a
        // finished fixture.
        card.reset();
        BrivelAPI::webSocketManager()->stop();
        CloudTestEnvironment::server().setHandler({});
    }

    // The card as the dashboard lays it out, shown.
    void showCard()
    {
        // The last DashboardServices member is the open-cloud-studies callback; here it only
        // counts calls.
        card = std::make_unique<SentItemsCard>(
            DashboardServices{appState, auth, *store, settings, notifications, {}, [this] { ++cloudStudiesOpened; }});
        card->resize(270, 240);
        card->show();
        // Waits for the first storage load to finish, so tests read settled figures.
        ASSERT_TRUE(eventually([&] { return !card->model().cloudStorage().isLoading(); }));
    }
    template <typename T>
    QList<T*> all() const { return card->findChildren<T*>(); }
    QStringList legend() const
    {
        QStringList values;
        for (const StorageLegendItem* item : all<StorageLegendItem>())
            values << item->value();
        return values;
    }
    void hover(QWidget* target, bool inside)
    {
        if (inside) {
            // The enter event sits at local (1,1) with the matching global point. It is sent
            // directly, so hover handling runs synchronously without moving the real cursor.
            QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), target->mapToGlobal(QPointF(1, 1)));
            QCoreApplication::sendEvent(target, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(target, &leave);
        }
    }
    StorageHoverTooltip* shownTooltip() const
    {
        // The search runs across the card's whole window, since the tooltip is looked for there
        // rather than among the card's children; only a tooltip reporting isShown counts.
        for (StorageHoverTooltip* tooltip : card->window()->findChildren<StorageHoverTooltip*>()) {
            if (tooltip->isShown())
                return tooltip;
        }
        return nullptr;
    }
};

} // namespace

TEST_F(SentItemsCardTest, SignedOutTheStorageReadsNothing)
{
    showCard();
    // Signed out, both legend values read "--" and the ring is empty, even though the server would
    // answer.
    EXPECT_EQ(legend(), (QStringList{QStringLiteral("--"), QStringLiteral("--")}));
    EXPECT_DOUBLE_EQ(all<StorageUsageRing>().value(0)->usedFraction(), 0);

    hover(all<StorageUsageRing>().value(0), true);
    ASSERT_TRUE(shownTooltip());
    EXPECT_EQ(shownTooltip()->text(), QStringLiteral("Sign in to load Brivel Cloud storage"));
    // The whole tooltip must lie inside the window's rectangle.
    EXPECT_TRUE(card->window()->rect().contains(shownTooltip()->geometry())) << "not cut off at the window's edge";
    hover(all<StorageUsageRing>().value(0), false);
    EXPECT_EQ(shownTooltip(), nullptr);
}

TEST_F(SentItemsCardTest, SignedInTheStorageShowsTheAccountsUse)
{
    signInAsUser42(replies, QStringLiteral("Clinic"));
    awaitTask(auth.refresh(true));
    showCard();
    // Polls until the ring shows 2621440 / 10485760 = 0.25.
    ASSERT_TRUE(eventually([&] { return all<StorageUsageRing>().value(0)->usedFraction() == 0.25; }));
    EXPECT_EQ(legend(), (QStringList{QStringLiteral("2.50 GB"), QStringLiteral("7.50 GB")}));

    for (StorageLegendItem* item : all<StorageLegendItem>()) {
        SCOPED_TRACE(item->value().toStdString());
        hover(item, true);
        ASSERT_TRUE(shownTooltip());
        EXPECT_EQ(shownTooltip()->text(), QStringLiteral("Used: 2.50 GB\nFree: 7.50 GB\nTotal: 10.00 GB"));
        // The tooltip's top must sit more than 54 pixels above the card's bottom edge.
        EXPECT_LT(shownTooltip()->geometry().top(), card->geometry().bottom() - 54) << "it rises above the legend";
        hover(item, false);
        EXPECT_EQ(shownTooltip(), nullptr);
    }

    // Signed in, the action calls the callback directly.
    card->openBrivelCloudAction()->trigger();
    EXPECT_EQ(cloudStudiesOpened, 1);
}

TEST_F(SentItemsCardTest, OpenBrivelCloudWhileSignedOutAsksForTheSignIn)
{
    showCard();
    card->openBrivelCloudAction()->trigger();
    // Signed out, the action raises the sign-in sheet flag and does not call the callback.
    EXPECT_TRUE(appState.prompts()->showSignInSheet());
    EXPECT_EQ(cloudStudiesOpened, 0);
}

TEST_F(SentItemsCardTest, TheFiguresAndArrowsFollowTheCounters)
{
    showCard();
    UpArrowFlowOverlay* arrows = all<UpArrowFlowOverlay>().value(0);
    // With nothing stored the overlay is idle; it covers the card's full rectangle.
    EXPECT_FALSE(arrows->isActive()) << "no image waits";
    EXPECT_EQ(arrows->geometry(), card->rect());

    // One stored file followed by an awaited refreshCounts; only then do the arrows and the first
    // metric row change.
    storeFile(QStringLiteral("A"));
    awaitTask(appState.counters()->refreshCounts());
    EXPECT_TRUE(arrows->isActive());
    QStringList values;
    for (const CardMetricRow* row : all<CardMetricRow>())
        values << row->valueText();
    EXPECT_EQ(values, (QStringList{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0")}));
}

TEST_F(SentItemsCardTest, TheSpeedRollsToItsNewValue)
{
    showCard();
    UploadSpeedValueLabel* speed = all<UploadSpeedValueLabel>().value(0);
    EXPECT_EQ(speed->text(), QStringLiteral("--"));
    awaitTask(appState.counters()->refreshCounts());   // finding nothing pending, it would reset the speed
    appState.uploadSpeed()->recordUploadThroughput(1'500'000, 1.0);   // 12 Mbps
    const double target = appState.uploadSpeed()->uploadSpeedMbps();
    ASSERT_GT(target, 0.1);
    // Read right after recording: the label starts below the target and animates up to it.
    EXPECT_LT(speed->shownSpeedMbps(), target) << "it rolls there";
    ASSERT_TRUE(eventually([&] { return speed->shownSpeedMbps() == target; }));
    // Once settled, the label shows exactly the view model's formatting of the target.
    EXPECT_EQ(speed->text(), SentItemsCardViewModel::uploadSpeedText(target));
}

