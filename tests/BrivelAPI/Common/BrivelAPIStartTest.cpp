// The library's start for a host application: whether the cloud is on, the settled user and its
// stream, and the connection kind, against the loopback cloud.
#include "BrivelAPI/Common/BrivelAPI.h"

#include "BrivelAPI/Common/BrvNetworkActivityLogger.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Websocket/BrvWebSocketManager.h"

#include "KorUtils/Bundle/BundleInfo.h"

#include "tests/support/CapturedOutput.h"
#include "tests/support/CloudTestEnvironment.h"
#include "tests/support/Eventually.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Registers the loopback cloud environment with gtest at static initialization, so it is set up
// once for the whole test binary; gtest takes ownership of the object, and the pointer is kept
// only so the call runs.
const auto* const brivelAPIStartTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

// Canned reply for user 42. Its features grant Cases with Read and Update, which the token test
// checks through hasAccess. Its id matches the only target the default handler answers with 200.
const QByteArray userReply = R"({
    "id": 42, "createdDate": "c", "updatedDate": "u", "emailVerified": true,
    "features": [{"feature": "Cases", "permissions": ["Read", "Update"]}],
    "role": {"id": 1, "name": "r"}, "status": "Active", "showNotifyPatientsFromDownload": true,
    "isImportEnabled": true, "isBrivelEnabled": true, "workplaces": [], "firstName": "Jane"
})";

// Puts BrivelAPI's static account state back to a known start before each test, so no result
// depends on which test ran earlier.
class BrivelAPIStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BrivelAPI::setLoggedInUserChanged(nullptr);   // a stream of this test's own
        // Clearing the flag, the user and the features before connecting means every send recorded
        // in received comes from the test body.
        BrivelAPI::setIsInitialized(false);
        BrivelAPI::setLoggedInUser(std::nullopt);
        BrivelAPI::setFeaturePermissions({});
        // With a direct connection the slot runs on the sending thread at the moment of the send,
        // so the isInitialized reading shows the flag as it was when the user went out. The token
        // test relies on this to prove the user is sent before the state is initialized. The
        // connection lives only as long as context.
        QObject::connect(BrivelAPI::loggedInUserChanged().get(), &BrvLoggedInUserSubject::sent, &context,
                         [this](const std::optional<BrvUser>& user) {
                             received << user;
                             initializedWhenSent << BrivelAPI::isInitialized();
                         },
                         Qt::DirectConnection);
        // Default handler: only the user endpoint for id 42 answers 200 with userReply, and any
        // other target gets a 404.
        CloudTestEnvironment::server().setHandler([](const RecordedRequest& request) {
            return request.target == "/cloud/api/user/42" ? ScriptedReply::json(200, userReply)
                                                           : ScriptedReply::json(404, "{}");
        });
        // The server is shared across tests, so the request count seen so far is kept;
        // restTargets(first) then lists only this test's requests.
        first = CloudTestEnvironment::server().requests().size();
    }
    void TearDown() override
    {
        // Stops the push channel and clears the handler so nothing from this test reaches the next
        // one.
        BrivelAPI::webSocketManager()->stop();
        CloudTestEnvironment::server().setHandler({});
    }

    QObject context;
    QList<std::optional<BrvUser>> received;
    QList<bool> initializedWhenSent;
    qsizetype first = 0;
};

} // namespace

// Each case rebuilds the main bundle from a copy of the saved dictionary, and the saved bundle is
// restored after the loop. Only the exact string YES turns the cloud on; lower case, a JSON true,
// the number 1, an empty string and no key all leave it off.
TEST_F(BrivelAPIStartTest, TheCloudIsOnOnlyWhenTheBundleSaysYesExactly)
{
    const BundleInfo saved = BundleInfo::main();
    const struct {
        const char* name;
        QJsonValue value;
        bool enabled;
    } cases[] = {
        {"YES", QStringLiteral("YES"), true},
        {"lower case", QStringLiteral("yes"), false},
        {"NO", QStringLiteral("NO"), false},
        {"empty", QStringLiteral(""), false},
        {"a boolean", true, false},
        {"a number", 1, false},
        {"missing", QJsonValue::Undefined, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject dictionary = saved.dictionary();
        if (!c.value.isUndefined())
            dictionary.insert(QStringLiteral("BRIVEL_CLOUD"), c.value);
        BundleInfo::setMain(BundleInfo(dictionary));
        EXPECT_EQ(BrivelAPI::isEnabled(), c.enabled);
    }
    BundleInfo::setMain(saved);
}

// With no token, start sends nullopt before it returns and marks the state initialized, yet
// loggedInUser keeps the host's user. No REST request goes out and the push channel stays
// disconnected.
TEST_F(BrivelAPIStartTest, WithoutATokenNoneIsSentBeforeStartReturnsAndTheHostsUserStays)
{
    NetworkSettings::setToken(std::nullopt);
    NetworkSettings::setUserId(std::nullopt);
    const BrvUser hosts = BrvUser::fromJson(QJsonDocument::fromJson(userReply).object());
    BrivelAPI::setLoggedInUser(hosts);

    BrivelAPI::start(BrvLogLevel::off);

    EXPECT_EQ(received, QList<std::optional<BrvUser>>{std::nullopt});
    EXPECT_TRUE(BrivelAPI::isInitialized());
    EXPECT_EQ(BrivelAPI::loggedInUser(), hosts);
    // The logger is started at level off too.
    EXPECT_TRUE(BrvNetworkActivityLogger::isLogging());
    EXPECT_EQ(BrvNetworkActivityLogger::level(), BrvLogLevel::off);
    EXPECT_FALSE(BrivelAPI::webSocketManager()->isConnected());
    EXPECT_TRUE(CloudTestEnvironment::server().restTargets(first).isEmpty());
}

// With a token and a user id, start returns before anything is sent. The user is fetched from
// /cloud/api/user/42, sent once, and only then is the state initialized; its features then drive
// hasAccess.
TEST_F(BrivelAPIStartTest, WithATokenTheUserIsLoadedInTheBackgroundThenSentAndTheStateInitialized)
{
    NetworkSettings::setToken(QStringLiteral("token-1"));
    NetworkSettings::setUserId(42);

    BrivelAPI::start(BrvLogLevel::info);
    EXPECT_TRUE(received.isEmpty());   // start does not wait for the load
    EXPECT_FALSE(BrivelAPI::isInitialized());

    // Waits for both the send and the flag, because the send comes first and seeing it alone would
    // not show that the flag was set.
    ASSERT_TRUE(eventually([this] { return !received.isEmpty() && BrivelAPI::isInitialized(); }));
    ASSERT_EQ(received.size(), 1);
    ASSERT_TRUE(received[0]);
    EXPECT_EQ(received[0]->id, 42);
    EXPECT_EQ(initializedWhenSent, QList<bool>{false});   // sent first, then initialized
    EXPECT_EQ(BrivelAPI::loggedInUser(), received[0]);
    EXPECT_TRUE(BrivelAPI::hasAccess(BrvFeatureType::cases, BrvFeaturePermissionType::update, std::nullopt));
    EXPECT_EQ(CloudTestEnvironment::server().restTargets(first), QList<QByteArray>{"/cloud/api/user/42"});

    // Each start loads again and sends once more.
    BrivelAPI::start(BrvLogLevel::info);
    BrivelAPI::start(BrvLogLevel::info);
    // Two more starts mean two more sends and three requests in all, so each start fetches again.
    ASSERT_TRUE(eventually([this] { return received.size() == 3; }));
    EXPECT_EQ(CloudTestEnvironment::server().restTargets(first).size(), 3);
}

// Three failures: no stored user id, a 500 reply, and a body whose id is a string. Each one sends
// nullopt and clears loggedInUser but leaves the features set before start unchanged.
TEST_F(BrivelAPIStartTest, AFailedLoadSettlesNoUserAndKeepsTheFeatures)
{
    const QList<BrvFeature> earlier{{BrvFeatureType::admin, {BrvFeaturePermissionType::read}}};
    const struct {
        const char* name;
        std::optional<qint64> userId;
        ScriptedReply reply;
    } cases[] = {
        {"no stored user id", std::nullopt, ScriptedReply::json(200, userReply)},
        {"refused", 42, ScriptedReply::json(500, "{}")},
        {"not a user", 42, ScriptedReply::json(200, R"({"id": "x"})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        received.clear();
        // Each case starts logged in with the earlier features, so the failure has something to
        // clear and something to keep.
        BrivelAPI::setIsInitialized(false);
        BrivelAPI::setFeaturePermissions(earlier);
        BrivelAPI::setLoggedInUser(BrvUser::fromJson(QJsonDocument::fromJson(userReply).object()));
        NetworkSettings::setToken(QStringLiteral("token-1"));
        NetworkSettings::setUserId(c.userId);
        // Copied out of the case so the handler lambda holds its own reply by value.
        const ScriptedReply reply = c.reply;
        CloudTestEnvironment::server().setHandler([reply](const RecordedRequest&) { return reply; });

        BrivelAPI::start(BrvLogLevel::warn);

        ASSERT_TRUE(eventually([this] { return BrivelAPI::isInitialized(); }));
        EXPECT_EQ(received, QList<std::optional<BrvUser>>{std::nullopt});
        EXPECT_EQ(BrivelAPI::loggedInUser(), std::nullopt);
        EXPECT_EQ(BrivelAPI::featurePermissions(), earlier);
    }
}

// Unknown and not reachable both leave no connection kind, while cellular and Wi-Fi/Ethernet set
// their kind. Each report writes one line tagged startReachabilityMonitoring().
TEST_F(BrivelAPIStartTest, EachReachabilityReportSetsTheConnectionKindAndWritesOneLine)
{
    CapturedOutput output;
    const struct {
        BrvReachabilityStatus status;
        std::optional<BrvConnectionType> connection;
        const char* line;
    } reports[] = {
        {BrvReachabilityStatus::unknown, std::nullopt, "BrivelAPI Reachability: Not reachable or unknown"},
        {BrvReachabilityStatus::reachableOnCellular, BrvConnectionType::cellular,
         "BrivelAPI Reachability: Now on Cellular"},
        {BrvReachabilityStatus::reachableOnEthernetOrWiFi, BrvConnectionType::ethernetOrWiFi,
         "BrivelAPI Reachability: Now on Wi-Fi/Ethernet"},
        {BrvReachabilityStatus::notReachable, std::nullopt, "BrivelAPI Reachability: Not reachable or unknown"},
    };
    for (const auto& report : reports) {
        SCOPED_TRACE(report.line);
        BrivelAPI::reachabilityReported(report.status);
        EXPECT_EQ(BrivelAPI::currentConnectionType(), report.connection);
        const QStringList lines = output.lines();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.last().endsWith(QLatin1String(report.line))) << lines.last().toStdString();
        EXPECT_TRUE(lines.last().contains(QLatin1String("startReachabilityMonitoring()")));
    }
    // Four reports give exactly four lines, so no report writes more than one.
    EXPECT_EQ(output.lines().size(), 4);
}
