/*
 * Exercises sign-in, sign-out and registration against the loopback cloud, with a
 * BrvWebSocketManager installed so the push peer can see a login open the channel and a logout
 * close it. The fixture answers by request target and counts requests and connections from the
 * start of each test, because the server and peer are shared. A successful login stores the bearer
 * and user id before the channel connects; a failed one leaves them as they were, except that a
 * 401 clears the token. Two tests involve the keyring: a suspended daemon, and a probe process
 * that has no keyring.
 */
#include "BrivelAPI/api/AuthenticationAPI/BrvAuthenticationAPI.h"

#include "BrivelAPI/Common/BrivelAPI.h"
#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Websocket/BrvWebSocketManager.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CallOutcome.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/CloudTestEnvironment.h"
#include "tests/support/TestHome.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>

#include <gtest/gtest.h>

#include <signal.h>

using namespace std::chrono_literals;

namespace {

// Registers the shared loopback cloud and push peer before any test runs.
const auto* const brvAuthenticationAPITestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

// The $, space and double quotes must survive JSON escaping unchanged, and the value gives the log
// checks something distinctive to search for.
const QString password = QStringLiteral("pa$$ \"word\"");

// An invalid body yields an empty object, so a key check on it fails instead of crashing.
QJsonObject bodyOf(const RecordedRequest& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Sorting makes key comparisons independent of the order keys() lists them in.
QStringList keysOf(const QJsonObject& json)
{
    QStringList keys = json.keys();
    keys.sort();
    return keys;
}

class BrvAuthenticationAPITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starting from an older token and user id 7 lets each test see whether login replaces
        // them, logout clears them, or a failure leaves them.
        NetworkSettings::setToken(QStringLiteral("older-token"));
        NetworkSettings::setUserId(7);
        BrvWebSocketManager::Timings timings;
        // A short first reconnect delay means the idle waits below, 200 to 400 ms, are long enough
        // to notice an unwanted reconnect.
        timings.firstReconnectDelay = 100ms;
        manager = std::make_shared<BrvWebSocketManager>(timings);
        BrivelAPI::setWebSocketManager(manager);
        // Replies are looked up by exact target; any target a test did not insert gets a 404 with
        // an empty JSON object.
        server().setHandler([this](const RecordedRequest& request) {
            return replies.value(request.target, ScriptedReply::json(404, "{}"));
        });
        peer().setHandshakeAnswer({});
        firstRequest = server().requests().size();
        firstConnection = peer().connectionCount();
    }
    // Stopping and uninstalling the manager keeps its channel and reconnects out of later tests
    // that share the peer.
    void TearDown() override
    {
        manager->stop();
        BrivelAPI::setWebSocketManager(nullptr);
        server().setHandler({});
    }

    static ApiTestServer& server() { return CloudTestEnvironment::server(); }
    static WebSocketTestPeer& peer() { return CloudTestEnvironment::pushPeer(); }
    // The REST requests of this test, in order.
    QList<RecordedRequest> requests() const
    {
        QList<RecordedRequest> made;
        for (const RecordedRequest& request : server().requests().mid(firstRequest)) {
            // Push-channel handshakes carry an Upgrade header; skipping them leaves only the REST
            // calls.
            if (!request.header("Upgrade"))
                made << request;
        }
        return made;
    }
    qsizetype connections() const { return peer().connectionCount() - firstConnection; }
    // Waits the full duration on a condition that never holds, so the event loop runs and any late
    // connect or close can happen.
    static void idle(std::chrono::milliseconds duration) { peer().waitFor([] { return false; }, duration); }

    static BrvLoginRequest loginRequest()
    {
        // Passing std::nullopt leaves one optional member out, which is why the body has exactly
        // five keys.
        return BrvLoginRequest(QStringLiteral("jane@example.org"), password, QStringLiteral("device-1"),
                               QStringLiteral("macOS"), std::nullopt, QStringLiteral("2.3.4"));
    }
    void signIn()
    {
        // A bearer without a scheme, so later Authorization headers are exactly new/token.
        replies.insert("/cloud/api/authentication/login",
                       ScriptedReply::json(200, R"({"bearer":"new/token","userId":42})"));
        awaitTask(BrvAuthenticationAPI::login(loginRequest()));
        // Sign-in counts as done only once this test's single connection is live.
        ASSERT_TRUE(peer().waitFor([&] { return connections() == 1 && manager->isConnected(); }));
    }

    QHash<QByteArray, ScriptedReply> replies;
    std::shared_ptr<BrvWebSocketManager> manager;
    qsizetype firstRequest = 0;
    qsizetype firstConnection = 0;
};

} // namespace

TEST_F(BrvAuthenticationAPITest, LoginPostsTheRequestStoresTheCredentialsAndOpensThePushChannel)
{
    // expiresIn is an extra member; the decoded reply compares equal to bearer and user id alone.
    replies.insert("/cloud/api/authentication/login",
                   ScriptedReply::json(200, R"({"bearer":"Bearer new/token","userId":42,"expiresIn":3600})"));
    CapturedOutput output;
    const BrvLoginResponse reply = awaitTask(BrvAuthenticationAPI::login(loginRequest()));

    EXPECT_EQ(reply, (BrvLoginResponse{QStringLiteral("Bearer new/token"), 42}));
    EXPECT_EQ(NetworkSettings::token(), QStringLiteral("Bearer new/token"));   // unchanged, no scheme removed
    EXPECT_EQ(NetworkSettings::userId(), 42);

    ASSERT_EQ(requests().size(), 1);
    const RecordedRequest sent = requests().first();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/cloud/api/authentication/login");   // the slash is a separator, not %2F
    EXPECT_EQ(sent.header("Authorization"), "older-token");       // whatever was stored when it was sent
    EXPECT_EQ(sent.header("Accept"), "application/json");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    const QJsonObject body = bodyOf(sent);
    EXPECT_EQ(body, loginRequest().toJson());
    // These five keys are the whole body: the optional member left empty is not written.
    EXPECT_EQ(keysOf(body), (QStringList{"device", "deviceId", "deviceType", "login", "password"}));
    EXPECT_EQ(body.value(QStringLiteral("password")).toString(), password);

    ASSERT_TRUE(peer().waitFor([&] { return connections() == 1 && peer().connection(firstConnection).upgraded; }));
    const QByteArray handshake = peer().connection(firstConnection).rawHandshake;
    // The channel path is built from the new user id 42, and the handshake sends the new bearer
    // exactly as stored.
    EXPECT_TRUE(handshake.startsWith("GET /cloud/api/magiclink/42/websocket HTTP/1.1\r\n"));
    EXPECT_TRUE(handshake.contains("\r\nAuthorization: Bearer new/token\r\n"));
    EXPECT_FALSE(output.text().contains(password));
    EXPECT_FALSE(output.text().contains(QStringLiteral("new/token")));
}

TEST_F(BrvAuthenticationAPITest, AFailedLoginStoresNothingAndOpensNoChannel)
{
    // Only the 401 clears the older token. Decoding failures, such as a missing bearer or a user
    // id sent as text, and the other statuses keep it. No case changes the user id.
    const struct {
        const char* name;
        ScriptedReply reply;
        const char* failure;
        std::optional<QString> tokenAfter;
    } cases[] = {
        {"401 clears the older token", ScriptedReply::json(401, R"({"errorCode":900,"message":"Wrong password"})"),
         "BrvErrorResponse: Wrong password", std::nullopt},
        {"an error body", ScriptedReply::json(400, R"({"errorCode":901})"), "BrvErrorResponse: ",
         QStringLiteral("older-token")},
        {"no bearer", ScriptedReply::json(200, R"({"userId":42})"), "BrvUnknownError", QStringLiteral("older-token")},
        {"user id as text", ScriptedReply::json(200, R"({"bearer":"t","userId":"42"})"), "BrvUnknownError",
         QStringLiteral("older-token")},
        {"service unavailable", ScriptedReply::json(503, "{}"), "BrvBadGatewayError", QStringLiteral("older-token")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset on each pass because the 401 case clears the token.
        NetworkSettings::setToken(QStringLiteral("older-token"));
        replies.insert("/cloud/api/authentication/login", c.reply);
        EXPECT_EQ(callOutcome(BrvAuthenticationAPI::login(loginRequest())), c.failure);
        EXPECT_EQ(NetworkSettings::token(), c.tokenAfter);
        EXPECT_EQ(NetworkSettings::userId(), 7);
    }
    // After all the failures, 200 ms gives any channel they might have opened time to show up at
    // the peer.
    idle(200ms);
    EXPECT_EQ(connections(), 0);
    EXPECT_FALSE(manager->isConnected());
}

TEST_F(BrvAuthenticationAPITest, TheNextRequestCarriesTheNewToken)
{
    signIn();
    replies.insert("/cloud/api/authentication/logout", ScriptedReply::json(200, "{}"));
    awaitTask(BrvAuthenticationAPI::logout());
    // The logout carries the bearer stored by sign-in, not the older token from SetUp.
    EXPECT_EQ(requests().last().header("Authorization"), "new/token");
}

TEST_F(BrvAuthenticationAPITest, LogoutClearsTheCredentialsThenClosesTheChannelWithGoingAway)
{
    signIn();
    replies.insert("/cloud/api/authentication/logout", ScriptedReply::json(200, "{}"));
    awaitTask(BrvAuthenticationAPI::logout());

    const RecordedRequest sent = requests().last();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/cloud/api/authentication/logout");
    EXPECT_EQ(sent.body, "{}");
    EXPECT_EQ(NetworkSettings::token(), std::nullopt);
    EXPECT_EQ(NetworkSettings::userId(), std::nullopt);
    // 1001 is the WebSocket going-away close code.
    ASSERT_TRUE(peer().waitFor([&] { return peer().connection(firstConnection).closeCode.has_value(); }));
    EXPECT_EQ(peer().connection(firstConnection).closeCode, 1001);
    EXPECT_TRUE(peer().waitFor([&] { return !manager->isConnected(); }));
    // 400 ms spans several first-reconnect delays, so one connection in total shows that the
    // manager did not reconnect after the close.
    idle(400ms);
    EXPECT_EQ(connections(), 1);   // nothing reconnects
}

TEST_F(BrvAuthenticationAPITest, LogoutWithoutAChannelJustClearsTheCredentials)
{
    // A 204 with no body counts as a successful logout.
    replies.insert("/cloud/api/authentication/logout", ScriptedReply::json(204, ""));
    awaitTask(BrvAuthenticationAPI::logout());
    EXPECT_EQ(NetworkSettings::token(), std::nullopt);
    EXPECT_EQ(NetworkSettings::userId(), std::nullopt);
    EXPECT_EQ(connections(), 0);
}

TEST_F(BrvAuthenticationAPITest, AFailedLogoutLeavesCredentialsAndChannelAsTheyWere)
{
    signIn();
    const struct {
        const char* name;
        ScriptedReply reply;
        const char* failure;
    } cases[] = {
        {"service unavailable", ScriptedReply::json(503, "{}"), "BrvBadGatewayError"},
        {"server error", ScriptedReply::json(500, R"({"errorCode":3001})"), "BrvErrorResponse: "},
    };
    // A failed logout changes nothing: the credentials stay, and after 300 ms the channel is still
    // connected with no close code sent.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        replies.insert("/cloud/api/authentication/logout", c.reply);
        EXPECT_EQ(callOutcome(BrvAuthenticationAPI::logout()), c.failure);
        EXPECT_EQ(NetworkSettings::token(), QStringLiteral("new/token"));
        EXPECT_EQ(NetworkSettings::userId(), 42);
    }
    idle(300ms);
    EXPECT_TRUE(manager->isConnected());
    EXPECT_FALSE(peer().connection(firstConnection).closeCode);
}

TEST_F(BrvAuthenticationAPITest, RegistrationsPostTheRequestToTheirPaths)
{
    replies.insert("/cloud/api/registration", ScriptedReply::json(200, "{}"));
    replies.insert("/cloud/api/registration/registerToOrlunMD", ScriptedReply::json(200, R"({"id":5})"));
    BrvRegistrationRequest request{QStringLiteral("new@example.org"), std::nullopt, QStringLiteral("newbie"),
                                   QStringLiteral("one"), QStringLiteral("two"), std::nullopt, std::nullopt};
    awaitTask(BrvAuthenticationAPI::registerUser(request));
    awaitTask(BrvAuthenticationAPI::registerToOrlunMD(request));

    ASSERT_EQ(requests().size(), 2);
    EXPECT_EQ(requests()[0].target, "/cloud/api/registration");
    EXPECT_EQ(requests()[1].target, "/cloud/api/registration/registerToOrlunMD");
    for (const RecordedRequest& sent : requests()) {
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(keysOf(bodyOf(sent)), (QStringList{"confirmPassword", "email", "password", "userName"}));
        EXPECT_EQ(bodyOf(sent).value(QStringLiteral("confirmPassword")).toString(), QStringLiteral("two"));
    }
    EXPECT_EQ(NetworkSettings::token(), QStringLiteral("older-token"));   // registering signs nobody in
}

TEST_F(BrvAuthenticationAPITest, TheCredentialsAreStoredWhileTheGuiThreadGoesOn)
{
    // A new bearer and user id 43 tell this sign-in apart from the values stored in SetUp.
    replies.insert("/cloud/api/authentication/login",
                   ScriptedReply::json(200, R"({"bearer":"slow/token","userId":43})"));
    // A keyring daemon that does not answer until the test lets it.
    const std::optional<qint64> daemon = ApiTestEnvironment::secretService().keyringProcessId();
    ASSERT_TRUE(daemon);
    // SIGSTOP freezes the keyring daemon so any store blocks. The scope guard sends SIGCONT even
    // when an assertion returns early, so later tests do not meet a frozen daemon.
    ASSERT_EQ(::kill(static_cast<pid_t>(*daemon), SIGSTOP), 0);
    const auto resume = qScopeGuard([&] { ::kill(static_cast<pid_t>(*daemon), SIGCONT); });

    QCoro::Task<BrvLoginResponse> login = BrvAuthenticationAPI::login(loginRequest());
    int ticksAfterTheReply = 0;
    QTimer ticker;
    // Ticks count only once the login request is recorded, so 50 ticks mean at least about 500 ms
    // of a running event loop after the request, at 10 ms each.
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] { ticksAfterTheReply += requests().isEmpty() ? 0 : 1; });
    ticker.start(10ms);
    // Once the server has answered, the sign-in waits on the keyring: the GUI thread's timer fires on.
    ASSERT_TRUE(peer().waitFor([&] { return ticksAfterTheReply >= 50; }, 60s));
    // The task is still pending and no channel exists, because the channel opens only after the
    // credentials are stored.
    EXPECT_FALSE(login.isReady());
    EXPECT_EQ(connections(), 0);

    ::kill(static_cast<pid_t>(*daemon), SIGCONT);
    // Once the daemon resumes, the store finishes, the task yields the new credentials, and the
    // channel opens.
    EXPECT_EQ(awaitTask(std::move(login)), (BrvLoginResponse{QStringLiteral("slow/token"), 43}));
    EXPECT_EQ(NetworkSettings::token(), QStringLiteral("slow/token"));
    EXPECT_EQ(NetworkSettings::userId(), 43);
    EXPECT_TRUE(peer().waitFor([&] { return connections() == 1; }));
}

TEST_F(BrvAuthenticationAPITest, AKeyringThatRefusesTheCredentialsFailsTheLoginAndNothingIsWrittenElsewhere)
{
    // A distinctive token lets the test search the probe's output, and every file in its home, for
    // it.
    replies.insert("/cloud/api/authentication/login",
                   ScriptedReply::json(200, R"({"bearer":"probe-secret-token","userId":9})"));
    TestHome home;
    // The probe trusts the loopback cloud through this CA file.
    const QString caFile = home.filePath(QStringLiteral("ca.pem"));
    {
        QFile file(caFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(CloudTestEnvironment::authority().caCertificate().toPem());
    }
    // The probe gets a fresh home and config and data directories, and a session-bus address that
    // points at a socket path inside that home, so it cannot reach a keyring.
    QProcessEnvironment probeEnvironment = QProcessEnvironment::systemEnvironment();
    probeEnvironment.insert(QStringLiteral("HOME"), home.path());
    probeEnvironment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    probeEnvironment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    probeEnvironment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                            QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus-here")));
    QProcess probe;
    probe.setProcessEnvironment(probeEnvironment);
    probe.start(QStringLiteral(ACCOUNT_PROBE),
                {QStringLiteral("login"), server().url(QStringLiteral("/cloud/")).toString(), caFile, password});
    // The probe's request is answered by this process's event loop.
    ASSERT_TRUE(peer().waitFor([&] { return probe.state() == QProcess::NotRunning; }, 60s));
    // Standard output and error are read together, so the refusal line is found on either stream.
    const QString output = QString::fromUtf8(probe.readAllStandardOutput() + probe.readAllStandardError());

    EXPECT_TRUE(
        output.contains(QStringLiteral("\nrefused: The credentials could not be saved in the system keyring.\n")))
        << output.toStdString();
    // Exactly one login request reached the server, so the refusal happened after the reply, when
    // the credentials were being saved.
    ASSERT_EQ(requests().size(), 1);
    EXPECT_EQ(requests().first().target, "/cloud/api/authentication/login");
    EXPECT_EQ(connections(), 0);   // no push channel without stored credentials
    EXPECT_FALSE(output.contains(QStringLiteral("probe-secret-token")));
    EXPECT_FALSE(output.contains(password));
    // Every file under the probe's home, hidden ones and subdirectories included, is read to show
    // that no file holds the token.
    QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("probe-secret-token")) << file.fileName().toStdString();
    }
}
