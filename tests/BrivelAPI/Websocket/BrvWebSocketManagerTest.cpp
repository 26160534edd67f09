/*
 * Drives the push-channel manager against a WebSocket test peer and a recording server supplied by
 * CloudTestEnvironment. Short timings let pings, back-off and close grace fit in a test run.
 * Before each test the fixture stores a token and user id, resets the peer to accept handshakes
 * and answer pings, and records the peer's connection count, so connection(n) refers to this
 * test's n-th connection. The tests cover the socket URL, handshake headers, the ping chain, stop
 * and restart, reconnect back-off, which failures are retried, message decoding without logging
 * content, and the message size limit.
 */
#include "BrivelAPI/Websocket/BrvWebSocketManager.h"

#include "BrivelAPI/Common/NetworkSettings.h"

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/CloudTestEnvironment.h"
#include "tests/support/PrivateNetwork.h"
#include "tests/support/TestHome.h"

#include <QProcess>
#include <QSignalSpy>
#include <QSslConfiguration>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Opcode = WebSocketTestPeer::Opcode;

namespace {

// Registered at static initialisation so the cloud server and push peer run before the first test;
// gtest owns the environment object.
const auto* const brvWebSocketManagerTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

// A push message of the tests: {"type": "...", "value": n}.
struct PushMessage {
    QString type;
    qint64 value = 0;

    // Only type and value are read, so extra keys are ignored. A value that is not an integer
    // makes decoding fail, which is how one test feeds an undecodable message.
    static PushMessage fromJson(const QJsonObject& json)
    {
        return {JsonCoding::decode<QString>(json.value(QStringLiteral("type"))),
                JsonCoding::decode<qint64>(json.value(QStringLiteral("value")))};
    }
    QJsonObject toJson() const { return {{QStringLiteral("type"), type}, {QStringLiteral("value"), value}}; }
    bool operator==(const PushMessage&) const = default;
};

// With a 100 ms first delay and a 400 ms cap, the reconnect delays after successive failures run
// 100, 200, 400 and 400 ms.
BrvWebSocketManager::Timings quickTimings()
{
    BrvWebSocketManager::Timings timings;
    timings.pingPeriod = 300ms;
    timings.handshakeTimeout = 5s;
    timings.firstReconnectDelay = 100ms;
    timings.longestReconnectDelay = 400ms;
    timings.closeGrace = 1s;
    return timings;
}

std::chrono::milliseconds between(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from);
}

class BrvWebSocketManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetworkSettings::setToken(token);
        NetworkSettings::setUserId(42);
        peer().setHandshakeAnswer({});
        peer().setAnswersPings(true);
        first = peer().connectionCount();
    }

    // The peer lives for the whole process and is shared by every test, hence counts here are
    // taken relative to first.
    static WebSocketTestPeer& peer() { return CloudTestEnvironment::pushPeer(); }
    // The n-th connection of this test.
    const WebSocketTestPeer::Connection& connection(qsizetype n) const { return peer().connection(first + n); }
    qsizetype connections() const { return peer().connectionCount() - first; }

    bool waitForConnections(qsizetype count)
    {
        return peer().waitFor([&] { return connections() >= count; });
    }
    bool waitForUpgrade(qsizetype n)
    {
        // Requires three things together: the n-th connection exists, it finished the upgrade, and
        // the manager reports itself connected.
        return peer().waitFor([&] { return connections() > n && connection(n).upgraded && manager->isConnected(); });
    }
    // Lets the event loop run for a while, for checking that something does not happen.
    static void idle(std::chrono::milliseconds duration)
    {
        // A predicate that never holds makes waitFor run for the whole duration.
        peer().waitFor([] { return false; }, duration);
    }

    const QString token = QStringLiteral("eyJ.token/with+chars=");
    qsizetype first = 0;
    // Every test gets a fresh manager with quick timings. Tests needing other timings or TLS
    // settings replace it before calling start.
    std::unique_ptr<BrvWebSocketManager> manager = std::make_unique<BrvWebSocketManager>(quickTimings());
};

} // namespace

TEST(BrvWebSocketManagerUrlTest, TheSocketUrlKeepsHostPortAndPathPrefixUnderTheSchemeWss)
{
    // The scheme becomes wss, host, port and path prefix are kept, and api/magiclink/<user
    // id>/websocket is appended; even plain http on loopback becomes wss. An empty base gives an
    // invalid URL, and a negative id such as -3 is inserted unchanged.
    const struct {
        const char* name;
        QString base;
        QString expected;
    } cases[] = {
        {"no path", QStringLiteral("https://cloud.example"),
         QStringLiteral("wss://cloud.example/api/magiclink/7/websocket")},
        {"root path", QStringLiteral("https://cloud.example/"),
         QStringLiteral("wss://cloud.example/api/magiclink/7/websocket")},
        {"port and prefix", QStringLiteral("https://cloud.example:8443/v2/"),
         QStringLiteral("wss://cloud.example:8443/v2/api/magiclink/7/websocket")},
        {"plain http on loopback", QStringLiteral("http://127.0.0.1:8080"),
         QStringLiteral("wss://127.0.0.1:8080/api/magiclink/7/websocket")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BrvWebSocketManager::socketUrl(QUrl(c.base), 7).toString(), c.expected);
    }
    EXPECT_FALSE(BrvWebSocketManager::socketUrl(QUrl(), 7).isValid());
    EXPECT_EQ(BrvWebSocketManager::socketUrl(QUrl(QStringLiteral("https://cloud.example")), -3).path(),
              QStringLiteral("/api/magiclink/-3/websocket"));
}

TEST_F(BrvWebSocketManagerTest, WithoutATokenOrUserIdNothingIsOpenedOrLogged)
{
    // Each pass leaves exactly one credential missing. start must then open no server connection,
    // print nothing and stay disconnected.
    for (const bool withoutToken : {true, false}) {
        SCOPED_TRACE(withoutToken ? "no token" : "no user id");
        NetworkSettings::setToken(withoutToken ? std::nullopt : std::optional<QString>(token));
        NetworkSettings::setUserId(withoutToken ? std::optional<qint64>(42) : std::nullopt);
        const int serverConnections = CloudTestEnvironment::server().connectionCount();
        CapturedOutput output;
        manager->start();
        idle(300ms);
        EXPECT_EQ(CloudTestEnvironment::server().connectionCount(), serverConnections);
        EXPECT_TRUE(output.text().isEmpty()) << output.text().toStdString();
        EXPECT_FALSE(manager->isConnected());
    }
}

TEST_F(BrvWebSocketManagerTest, OpensWithTheStoredTokenAndPingsOnceOpenThenAPeriodAfterEachPong)
{
    QSignalSpy changes(manager.get(), &BrvWebSocketManager::isConnectedChanged);
    manager->start();
    ASSERT_TRUE(waitForUpgrade(0));
    ASSERT_TRUE(peer().waitFor([&] { return peer().framesOf(first, Opcode::ping).size() >= 3; }));

    // Picks the server's recorded request whose raw bytes equal the handshake the peer saw, or an
    // empty request when none matches.
    const RecordedRequest handshake = [&] {
        for (const RecordedRequest& request : CloudTestEnvironment::server().requests()) {
            if (request.raw == connection(0).rawHandshake)
                return request;
        }
        return RecordedRequest();
    }();
    EXPECT_EQ(handshake.method, "GET");
    EXPECT_EQ(handshake.target, "/cloud/api/magiclink/42/websocket");
    EXPECT_EQ(handshake.header("Authorization"), token.toUtf8());   // exactly as stored, no scheme added
    EXPECT_EQ(handshake.header("Upgrade").value_or("").toLower(), "websocket");
    // The socket handshake must carry no BundleId header.
    EXPECT_FALSE(handshake.header("BundleId"));

    // Opening must signal exactly one change, and that change is to true.
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.first().first().toBool(), true);

    const QList<WebSocketTestPeer::Frame> frames = connection(0).frames;
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_EQ(frames.first().opcode, Opcode::ping);   // the first thing sent once the connection is open
    const QList<WebSocketTestPeer::Frame> pings = peer().framesOf(first, Opcode::ping);
    // Every later ping must be masked, as client frames are, and must come at least one ping
    // period after the one before it.
    for (qsizetype n = 1; n < pings.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(pings[n].masked);
        EXPECT_GE(between(pings[n - 1].receivedAt, pings[n].receivedAt), quickTimings().pingPeriod);
    }
}

TEST_F(BrvWebSocketManagerTest, NoPongNoFurtherPing)
{
    // With pongs switched off, only the first ping may go out. Four periods give room for three
    // more pings if the chain did not wait for a pong.
    peer().setAnswersPings(false);
    manager->start();
    ASSERT_TRUE(waitForUpgrade(0));
    idle(4 * quickTimings().pingPeriod);
    EXPECT_EQ(peer().framesOf(first, Opcode::ping).size(), 1);
}

// stop must send close code 1001 with a two-byte payload, clear isConnected and schedule nothing.
// After four first-delays there is still only one connection.
TEST_F(BrvWebSocketManagerTest, StopClosesWithGoingAwayAndNoReasonAndNothingReconnects)
{
    manager->start();
    ASSERT_TRUE(waitForUpgrade(0));
    manager->stop();
    ASSERT_TRUE(peer().waitFor([&] { return connection(0).closeCode.has_value(); }));
    EXPECT_EQ(*connection(0).closeCode, 1001);
    EXPECT_EQ(peer().framesOf(first, Opcode::close).first().payload.size(), 2);   // code only, no reason
    EXPECT_TRUE(peer().waitFor([&] { return !manager->isConnected(); }));
    idle(4 * quickTimings().firstReconnectDelay);
    EXPECT_EQ(connections(), 1);
}

TEST_F(BrvWebSocketManagerTest, StopWithoutAConnectionDoesNothing)
{
    // stop before any start must neither open a connection nor signal a change.
    QSignalSpy changes(manager.get(), &BrvWebSocketManager::isConnectedChanged);
    manager->stop();
    idle(200ms);
    EXPECT_EQ(connections(), 0);
    EXPECT_TRUE(changes.isEmpty());
}

TEST_F(BrvWebSocketManagerTest, ALostConnectionIsReopenedAfterTheFirstDelay)
{
    manager->start();
    ASSERT_TRUE(waitForUpgrade(0));
    // Drops three connections in turn. Each replacement must open between 100 ms and 1.6 s after
    // its drop, so the delay did not keep doubling across drops.
    for (qsizetype n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        const auto dropped = std::chrono::steady_clock::now();
        peer().drop(first + n);
        ASSERT_TRUE(peer().waitFor([&] { return !manager->isConnected(); }));
        ASSERT_TRUE(waitForUpgrade(n + 1));
        // Each connection that opened starts the back-off anew.
        EXPECT_GE(between(dropped, connection(n + 1).connectedAt), quickTimings().firstReconnectDelay);
        EXPECT_LT(between(dropped, connection(n + 1).connectedAt), quickTimings().firstReconnectDelay + 1500ms);
    }
}

TEST_F(BrvWebSocketManagerTest, UnansweredHandshakesAreRetriedWithAGrowingBackOff)
{
    BrvWebSocketManager::Timings timings = quickTimings();
    // Together with the stalling answer below, every attempt fails after 150 ms without any reply.
    timings.handshakeTimeout = 150ms;
    manager = std::make_unique<BrvWebSocketManager>(timings);
    peer().setHandshakeAnswer([](const RecordedRequest&) {
        ScriptedReply silence;
        silence.fault = ScriptedReply::Fault::stall;
        return std::optional(silence);
    });
    // Each failure is announced when the handshake times out; the back-off runs from there.
    QList<std::chrono::steady_clock::time_point> failures;
    QObject::connect(manager.get(), &BrvWebSocketManager::isConnectedChanged, manager.get(),
                     [&failures] { failures << std::chrono::steady_clock::now(); });
    manager->start();
    ASSERT_TRUE(waitForConnections(5));
    ASSERT_GE(failures.size(), 4);
    // Delays double from the 100 ms first delay and stop at the 400 ms cap. Each wait is measured
    // from a failure to the next connection and may exceed its delay by less than a second.
    const std::chrono::milliseconds backOff[] = {100ms, 200ms, 400ms, 400ms};
    for (qsizetype n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        const std::chrono::milliseconds wait = between(failures[n], connection(n + 1).connectedAt);
        EXPECT_GE(wait, backOff[n]);
        EXPECT_LT(wait, backOff[n] + 1s);
    }
    EXPECT_FALSE(manager->isConnected());
}

TEST_F(BrvWebSocketManagerTest, AHandshakeRefusedForTheCredentialsIsNotRetried)
{
    // Both statuses must log the refusal after exactly one connection and must not retry within
    // five first-delays. No change to true may be signalled, and the token must never reach the
    // log. The same manager is started again for the second status.
    for (const int status : {401, 403}) {
        SCOPED_TRACE(status);
        // Reset for each status so connections() counts only this pass.
        first = peer().connectionCount();
        peer().setHandshakeAnswer(
            [status](const RecordedRequest&) { return std::optional(ScriptedReply::json(status, "{}")); });
        QSignalSpy changes(manager.get(), &BrvWebSocketManager::isConnectedChanged);
        CapturedOutput output;
        manager->start();
        ASSERT_TRUE(waitForConnections(1));
        ASSERT_TRUE(peer().waitFor(
            [&] { return output.text().contains(QStringLiteral("The server refused the push channel")); }));
        idle(5 * quickTimings().firstReconnectDelay);
        EXPECT_EQ(connections(), 1);
        EXPECT_FALSE(manager->isConnected());
        for (const QList<QVariant>& change : changes)
            EXPECT_FALSE(change.first().toBool());
        EXPECT_FALSE(output.text().contains(token));
    }
}

TEST_F(BrvWebSocketManagerTest, ATransientFailureBeforeTheConnectionOpensIsRetried)
{
    // A reset connection, 502 and 503 must each be retried without the refusal message. Returning
    // nullopt lets the peer accept normally, so the third attempt is upgraded and exactly three
    // connections are seen.
    const struct {
        const char* name;
        ScriptedReply answer;
    } cases[] = {
        {"connection reset", [] {
             ScriptedReply reset;
             reset.fault = ScriptedReply::Fault::closeWithoutReply;
             return reset;
         }()},
        {"bad gateway", ScriptedReply::json(502, "{}")},
        {"service unavailable", ScriptedReply::json(503, "{}")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh manager per case keeps state from the previous case out of this one.
        manager = std::make_unique<BrvWebSocketManager>(quickTimings());
        first = peer().connectionCount();
        // The first two attempts fail; the third is accepted.
        peer().setHandshakeAnswer([&c, this](const RecordedRequest&) {
            return connections() <= 2 ? std::optional(c.answer) : std::nullopt;
        });
        CapturedOutput output;
        manager->start();
        ASSERT_TRUE(waitForUpgrade(2));
        EXPECT_FALSE(output.text().contains(QStringLiteral("The server refused the push channel")));
        EXPECT_EQ(connections(), 3);
    }
}

TEST_F(BrvWebSocketManagerTest, AnUntrustedCertificateIsNotRetried)
{
    // Trusts only the system's authorities, not the test authority that issued the server's certificate.
    manager = std::make_unique<BrvWebSocketManager>(quickTimings(), QSslConfiguration::defaultConfiguration());
    const int serverConnections = CloudTestEnvironment::server().connectionCount();
    CapturedOutput output;
    manager->start();
    ASSERT_TRUE(peer().waitFor([&] { return output.text().contains(QStringLiteral("not trusted")); }));
    idle(5 * quickTimings().firstReconnectDelay);
    // Exactly one new TCP connection reaches the server, and none reaches the socket peer, so the
    // failed TLS attempt was not repeated.
    EXPECT_EQ(CloudTestEnvironment::server().connectionCount(), serverConnections + 1);
    EXPECT_EQ(connections(), 0);
    EXPECT_FALSE(manager->isConnected());
}

TEST_F(BrvWebSocketManagerTest, ASecondStartReplacesTheConnectionSoItsLateEventsChangeNothing)
{
    manager->start();
    ASSERT_TRUE(waitForUpgrade(0));
    // The second start must close the first connection with 1001 and open another. Afterwards the
    // old connection may show at most two pings while the manager stays connected, so the old
    // socket's late events neither cleared the state nor kept its ping chain alive.
    manager->start();
    ASSERT_TRUE(waitForUpgrade(1));
    ASSERT_TRUE(peer().waitFor([&] { return connection(0).disconnected; }));
    EXPECT_EQ(connection(0).closeCode, 1001);
    idle(3 * quickTimings().pingPeriod);
    EXPECT_TRUE(manager->isConnected());
    EXPECT_LE(peer().framesOf(first, Opcode::ping).size(), 2);   // the first connection's chain ended
    EXPECT_GE(peer().framesOf(first + 1, Opcode::ping).size(), 2);
    EXPECT_EQ(connections(), 2);
}

TEST_F(BrvWebSocketManagerTest, ReceiveHandsDecodedTextMessagesInOrderAndLogsNoContent)
{
    // receive with no connection must complete without throwing and without calling the handler.
    EXPECT_NO_THROW(awaitTask(manager->receive<PushMessage>([](PushMessage) { ADD_FAILURE() << "no connection"; })));

    manager->start();
    ASSERT_TRUE(waitForUpgrade(0));
    QList<PushMessage> received;
    CapturedOutput output;
    QCoro::Task<> loop = manager->receive<PushMessage>([&](PushMessage message) { received << message; });

    // Of the four messages only the first and last decode: the second has a text value and the
    // third is binary. The last decodes despite its extra key. They must arrive in order, and the
    // log must note each kind of event yet contain no Secret, which appears only inside message
    // content.
    peer().sendText(first, R"({"type":"UnreadCount","value":3})");
    peer().sendText(first, R"({"type":"UserNotification","value":"Dr. Jane Secret"})");   // does not decode
    peer().sendBinary(first, QByteArray(70000, 'x'));
    peer().sendText(first, R"({"type":"Patient Jane Secret","value":4,"extra":true})");
    ASSERT_TRUE(peer().waitFor([&] { return received.size() == 2; }));
    EXPECT_EQ(received[0], (PushMessage{QStringLiteral("UnreadCount"), 3}));
    EXPECT_EQ(received[1], (PushMessage{QStringLiteral("Patient Jane Secret"), 4}));

    // Dropping the connection ends the receive loop, which logs the receive error.
    peer().drop(first);
    awaitTask(std::move(loop), 10s);   // the loop ends with its connection
    const QString logged = output.text();
    EXPECT_TRUE(logged.contains(QStringLiteral("Received text message: UnreadCount, ")));
    EXPECT_TRUE(logged.contains(QStringLiteral("Failed to decode message: ")));
    EXPECT_TRUE(logged.contains(QStringLiteral("Received binary message: 70000 bytes")));
    EXPECT_TRUE(logged.contains(QStringLiteral("Error receiving message: ")));
    EXPECT_FALSE(logged.contains(QStringLiteral("Secret")));
}

TEST(BrvWebSocketManagerOfflineTest, AnOfflineComputerDoesNotReconnect)
{
    // Skipped where the machine cannot create private network namespaces.
    if (!PrivateNetwork::available())
        GTEST_SKIP() << "this machine does not allow private network namespaces";
    TestHome home;
    QProcess probe;
    // Runs the account probe in a network namespace with no connectivity, pointing it at an
    // address and a keyring file in the test home. The output must report the computer as offline
    // and end, with no reconnect attempt.
    const QStringList command =
        PrivateNetwork::command(PrivateNetwork::Kind::offline, home.path(), QStringLiteral(ACCOUNT_PROBE),
                                {QStringLiteral("push-offline"), QStringLiteral("https://192.0.2.10/"),
                                 home.filePath(QStringLiteral("keyring"))});
    probe.start(command.first(), command.mid(1));
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString output = QString::fromUtf8(probe.readAllStandardOutput() + probe.readAllStandardError());
    EXPECT_TRUE(output.contains(QStringLiteral("\nended"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("This computer is offline"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("Reconnecting"))) << output.toStdString();
}

TEST_F(BrvWebSocketManagerTest, AMessagePastTheLimitClosesTheConnectionAsTooBig)
{
    manager->start();
    ASSERT_TRUE(waitForUpgrade(0));
    QList<PushMessage> received;
    QCoro::Task<> loop = manager->receive<PushMessage>([&](PushMessage message) { received << message; });

    // A message at the limit is taken; one byte more is refused before it is held whole.
    QByteArray atTheLimit = R"({"type":"UnreadCount","value":1,"padding":")";
    // The padding is the limit minus the prefix and the two closing bytes, so the whole text is
    // exactly maxMessageBytes long.
    atTheLimit += QByteArray(qsizetype(BrvWebSocketManager::maxMessageBytes) - atTheLimit.size() - 2, 'p') + "\"}";
    ASSERT_EQ(quint64(atTheLimit.size()), BrvWebSocketManager::maxMessageBytes);
    peer().sendText(first, atTheLimit);
    ASSERT_TRUE(peer().waitFor([&] { return received.size() == 1; }));
    // One byte over the limit must close the connection with 1009, which in turn ends the receive
    // loop.
    peer().sendText(first, QByteArray(qsizetype(BrvWebSocketManager::maxMessageBytes) + 1, 'x'));
    ASSERT_TRUE(peer().waitFor([&] { return connection(0).closeCode.has_value(); }));
    EXPECT_EQ(*connection(0).closeCode, 1009);
    awaitTask(std::move(loop), 10s);   // the loop ends with its connection
}
