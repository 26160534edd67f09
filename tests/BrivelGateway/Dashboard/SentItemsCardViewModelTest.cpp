/*
 * Tests the sent-items view model without widgets. Tables check the static formatters for storage
 * figures and upload speed. Live tests cover refresh triggers, polling, sign-in and sign-out, and
 * deferring the cloud-studies opening until a sign-in. The fixture builds its own defaults,
 * settings, notifications, prompts, auth model and card model, and scripts the storage endpoint on
 * the shared server. It records the server's request count in SetUp, so storageRequests counts
 * only this test's storage calls.
 */
#include "BrivelGateway/Dashboard/SentItemsCardViewModel.h"

#include "BrivelGateway/App/BrivelAuthViewModel.h"
#include "BrivelGateway/App/GatewayPrompts.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/Settings/Settings.h"
#include "BrivelAPI/Common/BrivelAPI.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Websocket/BrvWebSocketManager.h"
#include "KorUtils/PropertyWrappers/UserDefaults.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CloudTestEnvironment.h"
#include "tests/support/Eventually.h"
#include "tests/support/SignedInAccount.h"
#include "tests/support/TestHome.h"

#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace std::chrono_literals;
using CloudStorageUsage = SentItemsCardViewModel::StorageUsage;

namespace {

const auto* const sentItemsCardViewModelTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

const QByteArray sentItemsStorage = "/cloud/api/user/42/brivelcloud/storage";

class SentItemsCardViewModelTest : public ::testing::Test {
protected:
    TestHome home;
    // Defaults live in a file under the test's own home, and settings reads through them.
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    Settings settings{defaults};
    NotificationCenter notifications;
    GatewayPrompts prompts;
    int cloudStudiesOpened = 0;
    // auth is declared before model because model's initialiser dereferences it; swapping the two
    // would pass an empty pointer.
    std::unique_ptr<BrivelAuthViewModel> auth = std::make_unique<BrivelAuthViewModel>(settings, notifications);
    std::unique_ptr<SentItemsCardViewModel> model =
        std::make_unique<SentItemsCardViewModel>(prompts, *auth, notifications, [this] { ++cloudStudiesOpened; });
    QHash<QByteArray, ScriptedReply> replies;
    // Index into the shared server's request log where this test begins.
    qsizetype firstRequest = 0;

    void SetUp() override
    {
        NetworkSettings::setToken(std::nullopt);
        NetworkSettings::setUserId(std::nullopt);
        replies.insert(sentItemsStorage,
                       ScriptedReply::json(200, R"({"allowanceInKb": 10485760, "usedBrivelCloudDataInKb": 2621440})"));
        // The server is shared by all tests. Its handler captures this and is cleared in TearDown.
        server().setHandler([this](const RecordedRequest& request) {
            return replies.value(request.target, ScriptedReply::json(404, "{}"));
        });
        firstRequest = server().requests().size();
    }
    void TearDown() override
    {
        // model goes first because it was built on *auth.
        model.reset();
        auth.reset();
        BrivelAPI::webSocketManager()->stop();
        server().setHandler({});
    }

    static ApiTestServer& server() { return CloudTestEnvironment::server(); }
    // Counts storage-path targets among requests logged since firstRequest.
    qsizetype storageRequests() const { return server().restTargets(firstRequest).count(sentItemsStorage); }
    bool cloudStudiesShown() const { return cloudStudiesOpened > 0; }
    // Stores a session and lets the sign-in model find it, as a sign-in does; its notification
    // starts the card's refresh, which this waits for too.
    void signIn()
    {
        signInAsUser42(replies, QStringLiteral("Clinic"));
        awaitTask(auth->refresh(true));
        ASSERT_TRUE(auth->isSignedIn());
        // Waits until at least one storage request was made and loading has finished, so figures
        // are those fetched after sign-in.
        ASSERT_TRUE(eventually([&] { return !model->cloudStorage().isLoading() && storageRequests() > 0; }));
    }
};

} // namespace

TEST_F(SentItemsCardViewModelTest, StorageFiguresAndTheirTexts)
{
    // Usage is {allowance, used} in KB, with 1048576 KB to a GB. For example, {2097152, 524288}
    // gives 0.50 GB used of 2.00, fraction 0.25. Use above the allowance clamps the fraction at 1
    // with 0.00 GB free. A zero allowance gives fraction 0, and negative figures read 0.00. Signed
    // out, the texts read "--" while the fraction still comes from held figures.
    const struct {
        const char* name;
        CloudStorageUsage usage;
        bool signedIn;
        double fraction;
        QString used;
        QString free;
        QString tooltip;
    } cases[] = {
        {"signed out", {}, false, 0, "--", "--", "Sign in to load Brivel Cloud storage"},
        {"signed out with figures still held", {100, 50}, false, 0.5, "--", "--",
         "Sign in to load Brivel Cloud storage"},
        {"a quarter", {10485760, 2621440}, true, 0.25, "2.50 GB", "7.50 GB",
         "Used: 2.50 GB\nFree: 7.50 GB\nTotal: 10.00 GB"},
        {"half a gigabyte of two", {2097152, 524288}, true, 0.25, "0.50 GB", "1.50 GB",
         "Used: 0.50 GB\nFree: 1.50 GB\nTotal: 2.00 GB"},
        {"use above the allowance", {1048576, 3145728}, true, 1, "3.00 GB", "0.00 GB",
         "Used: 3.00 GB\nFree: 0.00 GB\nTotal: 1.00 GB"},
        {"no allowance", {0, 1048576}, true, 0, "1.00 GB", "0.00 GB", "Used: 1.00 GB\nFree: 0.00 GB\nTotal: 0.00 GB"},
        {"negative figures", {-1048576, -5}, true, 0, "0.00 GB", "0.00 GB",
         "Used: 0.00 GB\nFree: 0.00 GB\nTotal: 0.00 GB"},
        {"no grouping past a thousand gigabytes", {2147483648.0, 1073741824.0}, true, 0.5, "1024.00 GB", "1024.00 GB",
         "Used: 1024.00 GB\nFree: 1024.00 GB\nTotal: 2048.00 GB"},
    };
    // The default locale is restored after the loop. German also groups thousands with a dot, so
    // "1024.00" shows there is no grouping either.
    const QLocale defaultLocale;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));   // a decimal comma must not show
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(SentItemsCardViewModel::usedFraction(c.usage), c.fraction);
        EXPECT_EQ(SentItemsCardViewModel::usedText(c.usage, c.signedIn), c.used);
        EXPECT_EQ(SentItemsCardViewModel::freeText(c.usage, c.signedIn), c.free);
        EXPECT_EQ(SentItemsCardViewModel::storageTooltipText(c.usage, c.signedIn), c.tooltip);
    }
    QLocale::setDefault(defaultLocale);
}

TEST_F(SentItemsCardViewModelTest, UploadSpeedText)
{
    // Below 0.1 Mbps, and for NaN, the text is "--". Below 10 it shows two decimals, below 100
    // one, and from 100 none. The band follows the raw value, so 9.996 gives "10.00" and 99.97
    // gives "100.0".
    const struct {
        double speed;
        QString expected;
    } cases[] = {
        {-3, "--"}, {0, "--"}, {0.05, "--"}, {0.0999, "--"}, {std::nan(""), "--"},
        {0.1, "0.10 Mbps"}, {9.996, "10.00 Mbps"}, {10, "10.0 Mbps"}, {12.34, "12.3 Mbps"},
        {99.97, "100.0 Mbps"}, {100, "100 Mbps"}, {150.6, "151 Mbps"}, {12345.4, "12345 Mbps"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        EXPECT_EQ(SentItemsCardViewModel::uploadSpeedText(c.speed), c.expected);
    }
}

TEST_F(SentItemsCardViewModelTest, SignedInTheFiguresComeFromTheCloud)
{
    EXPECT_EQ(model->usedText(), QStringLiteral("--"));
    signIn();
    EXPECT_DOUBLE_EQ(model->usedFraction(), 0.25);
    EXPECT_EQ(model->usedText(), QStringLiteral("2.50 GB"));
    EXPECT_EQ(model->freeText(), QStringLiteral("7.50 GB"));
    EXPECT_EQ(model->storageTooltipText(), QStringLiteral("Used: 2.50 GB\nFree: 7.50 GB\nTotal: 10.00 GB"));

    // 1 GB allowance with 2 GB used, so the ring fills and free reads 0.00 GB.
    replies.insert(sentItemsStorage,
                   ScriptedReply::json(200, R"({"allowanceInKb": 1048576, "usedBrivelCloudDataInKb": 2097152})"));
    awaitTask(model->cloudStorage().refresh());
    EXPECT_DOUBLE_EQ(model->usedFraction(), 1) << "use above the allowance fills the ring";
    EXPECT_EQ(model->freeText(), QStringLiteral("0.00 GB"));

    // Scripts the logout endpoint so signOut can complete.
    replies.insert("/cloud/api/authentication/logout", ScriptedReply::json(200, "{}"));
    awaitTask(auth->signOut());
    // After sign-out the held usage falls back to the default value, which the polling waits for.
    ASSERT_TRUE(eventually([&] { return model->cloudStorage().storageUsage() == CloudStorageUsage{}; }));
    EXPECT_DOUBLE_EQ(model->usedFraction(), 0) << "signed out, the ring is empty";
    EXPECT_EQ(model->usedText(), QStringLiteral("--"));
    EXPECT_EQ(model->storageTooltipText(), SentItemsCardViewModel::signedOutTooltip);
}

TEST_F(SentItemsCardViewModelTest, TriggersThatComeAtOnceSendOneRequest)
{
    NetworkSettings::setToken(QStringLiteral("token-A"));
    NetworkSettings::setUserId(42);
    // The 200 ms delay keeps the first request in flight while the other three triggers arrive, so
    // they must join it rather than send requests of their own.
    replies[sentItemsStorage].delay = 200ms;
    model->appeared();
    model->applicationBecameActive();
    model->windowBecameActive(QStringLiteral("Brivel Gateway"));
    notifications.post(NotificationNames::authStateChanged);
    ASSERT_TRUE(eventually([&] { return storageRequests() == 1 && !model->cloudStorage().isLoading(); }));
    EXPECT_EQ(storageRequests(), 1);
}

TEST_F(SentItemsCardViewModelTest, EachTriggerRefreshesAndOtherWindowsDoNot)
{
    NetworkSettings::setToken(QStringLiteral("token-A"));
    NetworkSettings::setUserId(42);
    // Each case counts the requests it adds. A second appearance still refreshes. Only the exact
    // title "Brivel Gateway" counts; a longer title with that prefix does not.
    const struct {
        const char* name;
        std::function<void(SentItemsCardViewModel&)> trigger;
        qsizetype requests;
    } cases[] = {
        {"the card appears", [](SentItemsCardViewModel& card) { card.appeared(); }, 1},
        {"the card appears again", [](SentItemsCardViewModel& card) { card.appeared(); }, 1},
        {"the application becomes active", [](SentItemsCardViewModel& card) { card.applicationBecameActive(); }, 1},
        {"the dashboard becomes the active window",
         [](SentItemsCardViewModel& card) { card.windowBecameActive(QStringLiteral("Brivel Gateway")); }, 1},
        {"another window becomes the active one",
         [](SentItemsCardViewModel& card) { card.windowBecameActive(QStringLiteral("Brivel Cloud Studies")); }, 0},
        {"a window with a longer title",
         [](SentItemsCardViewModel& card) { card.windowBecameActive(QStringLiteral("Brivel Gateway Setup")); }, 0},
        {"the sign-in state changed",
         [this](SentItemsCardViewModel&) { notifications.post(NotificationNames::authStateChanged); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = storageRequests();
        c.trigger(*model);
        // Zero-request cases have nothing to wait for. Every case then waits for loading to end
        // and checks that no extra request slipped in.
        if (c.requests > 0) {
            ASSERT_TRUE(eventually([&] { return storageRequests() == before + c.requests; }));
        }
        ASSERT_TRUE(eventually([&] { return !model->cloudStorage().isLoading(); }));
        EXPECT_EQ(storageRequests(), before + c.requests);
    }
}

TEST_F(SentItemsCardViewModelTest, PollingStartsWithTheFirstAppearanceAtTheGivenInterval)
{
    NetworkSettings::setToken(QStringLiteral("token-A"));
    NetworkSettings::setUserId(42);
    // A model polling every 20 ms replaces the fixture's; three or more requests after one
    // appearance show that polling started.
    model = std::make_unique<SentItemsCardViewModel>(prompts, *auth, notifications, [] {}, 20ms);
    model->appeared();
    ASSERT_TRUE(eventually([&] { return storageRequests() >= 3; }));
}

TEST_F(SentItemsCardViewModelTest, OpenBrivelCloudWhileSignedInOpensTheCloudStudies)
{
    signIn();
    model->openBrivelCloud();
    EXPECT_TRUE(cloudStudiesShown());
    EXPECT_FALSE(model->pendingBrivelCloudOpenAfterSignIn());
    EXPECT_FALSE(prompts.showSignInSheet());
}

TEST_F(SentItemsCardViewModelTest, OpenBrivelCloudWhileSignedOutOpensTheCloudStudiesAfterTheSignIn)
{
    model->openBrivelCloud();
    EXPECT_TRUE(prompts.showSignInSheet());
    EXPECT_TRUE(model->pendingBrivelCloudOpenAfterSignIn());
    EXPECT_FALSE(cloudStudiesShown());

    // Spy on changed, so the refresh started by the notification can be waited for.
    QSignalSpy refreshed(&model->cloudStorage(), &BrivelCloudStorageLimitViewModel::changed);
    notifications.post(NotificationNames::authStateChanged);   // a refresh that still finds nobody signed in
    // Passes at once if changed was already emitted; otherwise waits up to 10 seconds.
    ASSERT_TRUE(!refreshed.isEmpty() || refreshed.wait(10000));
    EXPECT_TRUE(model->pendingBrivelCloudOpenAfterSignIn());
    EXPECT_FALSE(cloudStudiesShown());

    // The sheet signs in, then closes itself while the card's refresh is still under way.
    replies[sentItemsStorage].delay = 200ms;
    signInAsUser42(replies, QStringLiteral("Clinic"));
    awaitTask(auth->refresh(true));
    // Closing the sheet while signed in keeps the request pending until the refresh finishes; the
    // studies open only after that.
    prompts.setShowSignInSheet(false);
    EXPECT_TRUE(model->pendingBrivelCloudOpenAfterSignIn()) << "closed while signed in";
    ASSERT_TRUE(eventually([&] { return cloudStudiesShown(); }));
    EXPECT_FALSE(model->pendingBrivelCloudOpenAfterSignIn());
    EXPECT_EQ(model->usedText(), QStringLiteral("2.50 GB")) << "the figures came first";
}

TEST_F(SentItemsCardViewModelTest, ASignInSheetCancelledDropsTheRequestToOpen)
{
    model->openBrivelCloud();
    // Closing the sheet while still signed out drops the pending request, so a later sign-in opens
    // nothing.
    prompts.setShowSignInSheet(false);
    EXPECT_FALSE(model->pendingBrivelCloudOpenAfterSignIn());

    signIn();   // later, by other means
    EXPECT_FALSE(cloudStudiesShown());
}
