#include "BrivelAPI/Common/BrvSessionManager.h"

#include "tests/support/ApiTestEnvironment.h"
#include "tests/support/ApiTestServer.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/PrivateNetwork.h"
#include "tests/support/TestCertificateAuthority.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHttpMultiPart>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;
using Kind = BrvHttpClientError::Kind;
using TransportFailure = BrvHttpClientError::TransportFailure;

namespace {

// Registering at namespace scope makes gtest set up the environment before any test here runs;
// gtest owns the object from then on.
const auto* const brvSessionManagerTestEnvironment = ::testing::AddGlobalTestEnvironment(new ApiTestEnvironment);

// Each host gets an empty list of extra evaluators, so a certificate for it passes on the standard
// validation alone.
BrvHostTrustTable tableOf(const QStringList& hosts)
{
    BrvHostTrustTable table;
    for (const QString& host : hosts)
        table.setEvaluator(host, {});
    return table;
}

// Only the URL is set; every other field of the request keeps its default.
BrvHttpRequest get(const QUrl& url)
{
    BrvHttpRequest request;
    request.url = url;
    return request;
}

class BrvSessionManagerTest : public ::testing::Test {
protected:
    // A session of its own, trusting the test authority, with short time-outs.
    std::unique_ptr<BrvSessionManager> session(BrvHostTrustTable table = tableOf({QStringLiteral("localhost"),
                                                                                 QStringLiteral("127.0.0.1")}))
    {
        auto made = std::make_unique<BrvSessionManager>(std::move(table));
        // Without the test authority, the loopback server's certificate would fail validation in
        // every session made here.
        made->addCaCertificates({authority->caCertificate()});
        return made;
    }

    static BrvHttpResponse send(BrvSessionManager& session, BrvHttpRequest request)
    {
        return awaitTask(session.send(std::move(request)));
    }

    // The authority is shared by every test; serverIdentity is the loopback server's certificate
    // and key, which hold both for the address and for the name of this computer.
    TestCertificateAuthority* const authority = &TestCertificateAuthority::shared();
    const TestCertificateAuthority::Identity& serverIdentity = TestCertificateAuthority::loopbackServer();
};

} // namespace

TEST_F(BrvSessionManagerTest, HttpsToAnAllowedHostWithACertificateOfATrustedAuthoritySucceeds)
{
    ApiTestServer server(serverIdentity);
    server.setDefaultReply(ScriptedReply::json(200, R"({"ok":true})"));
    auto trusting = session();
    // url() and urlByName() reach the same server by address and by name, and the certificate must
    // hold for both.
    for (const QUrl& url : {server.url(QStringLiteral("/a")), server.urlByName(QStringLiteral("/b"))}) {
        SCOPED_TRACE(url.toString().toStdString());
        const BrvHttpResponse response = send(*trusting, get(url));
        ASSERT_FALSE(response.error) << response.error->what() << " " << response.error->underlying().toStdString();
        EXPECT_EQ(response.statusCode, 200);
        EXPECT_EQ(response.body, QByteArray(R"({"ok":true})"));
    }
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(BrvSessionManagerTest, TheSharedSessionTrustsOnlyTheAuthoritiesItIsGiven)
{
    ApiTestServer server(serverIdentity);
    BrvSessionManager& shared = BrvSessionManager::shared();
    // The shared session starts out without the test authority, so the same server fails trust
    // first.
    const BrvHttpResponse before = send(shared, get(server.url()));
    ASSERT_TRUE(before.error);
    EXPECT_EQ(before.error->kind(), Kind::serverTrustFailed);

    // This changes the shared session for the rest of the process, so any later test that uses it
    // sees the test authority as trusted.
    shared.addCaCertificates({authority->caCertificate()});
    const BrvHttpResponse after = send(shared, get(server.url()));
    EXPECT_FALSE(after.error) << after.error->underlying().toStdString();
    EXPECT_EQ(after.statusCode, 200);
}

TEST_F(BrvSessionManagerTest, CertificatesThatFailTheStandardValidationAreRefusedBeforeTheRequestIsSent)
{
    const struct {
        const char* name;
        TestCertificateAuthority::Identity identity;
    } cases[] = {
        {"self-signed", authority->selfSigned(QStringLiteral("self"))},
        {"issued for another host", authority->issue(QStringLiteral("elsewhere"), {QStringLiteral("elsewhere.example")}, {})},
    };
    auto trusting = session();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ApiTestServer server(c.identity);
        // A failed check ends the request with no status, an underlying reason and nothing
        // recorded at the server.
        const BrvHttpResponse response = send(*trusting, get(server.url()));
        ASSERT_TRUE(response.error);
        EXPECT_EQ(response.error->kind(), Kind::serverTrustFailed);
        EXPECT_FALSE(response.error->underlying().isEmpty());
        EXPECT_FALSE(response.statusCode);
        EXPECT_TRUE(server.requests().isEmpty());
    }
}

TEST_F(BrvSessionManagerTest, HostsOutsideTheTableAndPlainHttpBeyondThisComputerAreRefusedWithoutConnecting)
{
    ApiTestServer secure(serverIdentity);
    ApiTestServer plain;
    // Only "localhost" is allowed, so the https server reached by address is outside the table.
    auto onlyLocalhost = session(tableOf({QStringLiteral("localhost")}));
    const struct {
        const char* name;
        QUrl url;
        Kind kind;
    } refused[] = {
        {"https host not in the table", secure.url(), Kind::serverTrustFailed},
        {"plain http to another host", QUrl(QStringLiteral("http://cloud.brivel.invalid/api")), Kind::serverTrustFailed},
        {"another scheme", QUrl(QStringLiteral("ftp://127.0.0.1/")), Kind::invalidRequest},
        {"no URL", QUrl(), Kind::invalidRequest},
    };
    // A host outside the table and plain http to a remote host fail trust; an unsupported scheme
    // or an empty URL is an invalid request.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const BrvHttpResponse response = send(*onlyLocalhost, get(c.url));
        ASSERT_TRUE(response.error);
        EXPECT_EQ(response.error->kind(), c.kind);
    }
    // No connection at all shows that the https refusal comes before connecting.
    EXPECT_EQ(secure.connectionCount(), 0);

    // Plain http to this computer passes by address and by name, though the address is not in the
    // table, as the first refused case shows.
    for (const QUrl& url : {plain.url(), plain.urlByName()}) {
        SCOPED_TRACE(url.toString().toStdString());
        const BrvHttpResponse response = send(*onlyLocalhost, get(url));
        EXPECT_FALSE(response.error);
        EXPECT_EQ(response.statusCode, 200);
    }
}

// The pin is checked only after the standard validation: a pinned self-signed certificate still
// fails, while pinning either the server's own key or the key of the authority in its chain
// passes.
TEST_F(BrvSessionManagerTest, APinnedKeyIsCheckedOnTopOfTheStandardValidation)
{
    const QSslKey serverKey = serverIdentity.certificate.publicKey();
    const TestCertificateAuthority::Identity selfSigned = authority->selfSigned(QStringLiteral("pinned-self"));
    const QSslKey otherKey = selfSigned.certificate.publicKey();   // in no chain the trusted server sends
    const struct {
        const char* name;
        TestCertificateAuthority::Identity identity;
        QSslKey pinned;
        bool passes;
    } cases[] = {
        {"the server's key", serverIdentity, serverKey, true},
        {"the key of the authority in the chain", serverIdentity, authority->caCertificate().publicKey(), true},
        {"another key", serverIdentity, otherKey, false},
        {"the key of an untrusted certificate", selfSigned, selfSigned.certificate.publicKey(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BrvHostTrustTable table;
        // Each case gets a fresh table and session, so no pin from an earlier case carries over.
        table.setEvaluator(QStringLiteral("localhost"), {PublicKeysTrustEvaluator({c.pinned})});
        auto pinning = session(table);
        ApiTestServer server(c.identity);
        // The second attempt checks that the pin still holds when the connection may be reused
        // instead of made anew.
        for (int attempt = 0; attempt < 2; ++attempt) {   // the second may reuse the connection
            const BrvHttpResponse response = send(*pinning, get(server.urlByName()));
            if (c.passes) {
                EXPECT_FALSE(response.error);
                EXPECT_EQ(response.statusCode, 200);
            } else {
                ASSERT_TRUE(response.error);
                EXPECT_EQ(response.error->kind(), Kind::serverTrustFailed);
            }
        }
        // A failed pin sends no request at all.
        EXPECT_EQ(server.requests().size(), c.passes ? 2 : 0);
    }
}

TEST_F(BrvSessionManagerTest, RedirectsAreFollowedOnlyWithinTheSameOrigin)
{
    ApiTestServer server;
    ApiTestServer elsewhere;
    auto plain = session();

    // The first reply redirects to a path on the same server, and the second reply answers it.
    server.enqueue(ScriptedReply::redirect(302, "/moved"));
    server.enqueue(ScriptedReply::json(200, R"({"here":1})"));
    BrvHttpRequest request = get(server.url(QStringLiteral("/start")));
    // The request carries an Authorization header, which a redirect to another origin could carry
    // elsewhere.
    request.headers.insert(QStringLiteral("Authorization"), QStringLiteral("secret-token"));
    const BrvHttpResponse followed = send(*plain, request);
    EXPECT_FALSE(followed.error);
    EXPECT_EQ(followed.statusCode, 200);
    ASSERT_FALSE(server.requests().isEmpty());
    EXPECT_EQ(server.requests().last().target, "/moved");

    // Another port, and the same server by another host name: both are other origins.
    for (const QByteArray& target : {elsewhere.url(QStringLiteral("/steal")).toEncoded(),
                                     server.urlByName(QStringLiteral("/steal")).toEncoded()}) {
        SCOPED_TRACE(target.toStdString());
        // Each 307 points at another origin, another port or another host name, and must end the
        // request as redirectRefused.
        server.enqueue(ScriptedReply::redirect(307, target));
        request.url = server.url(QStringLiteral("/again"));
        const BrvHttpResponse refused = send(*plain, request);
        ASSERT_TRUE(refused.error);
        EXPECT_EQ(refused.error->kind(), Kind::redirectRefused);
    }
    EXPECT_TRUE(elsewhere.requests().isEmpty());
    // The refused targets must reach neither server.
    for (const RecordedRequest& received : server.requests())
        EXPECT_NE(received.target, "/steal");
}

TEST_F(BrvSessionManagerTest, TimeOutsCutSilentAndEndlessTransfersButNotBusyOnes)
{
    // The shared session's defaults: 120 s for the request time-out and 1800 s for the resource
    // time-out.
    EXPECT_EQ(BrvSessionManager::shared().requestTimeout(), 120s);
    EXPECT_EQ(BrvSessionManager::shared().resourceTimeout(), 1800s);

    ApiTestServer server;
    auto timed = session();
    // 400 ms is the request time-out and 1500 ms the resource time-out.
    timed->setTimeouts(400ms, 1500ms);

    ScriptedReply silent;
    silent.fault = ScriptedReply::Fault::stall;
    // endless and busy trickle at the same 100 ms pace, but over 100 bytes against 8, so only the
    // longer one outlasts 1500 ms; the 100 ms gaps stay well under the 400 ms time-out.
    ScriptedReply endless = ScriptedReply::json(200, QByteArray(100, 'x'));
    endless.fault = ScriptedReply::Fault::trickle;
    endless.trickleInterval = 100ms;
    ScriptedReply busy = ScriptedReply::json(200, QByteArray(8, 'y'));
    busy.fault = ScriptedReply::Fault::trickle;
    busy.trickleInterval = 100ms;

    const struct {
        const char* name;
        ScriptedReply reply;
        bool timesOut;
        std::chrono::milliseconds atLeast;
    } cases[] = {
        {"silent", silent, true, 400ms},
        {"trickling past the resource time-out", endless, true, 1500ms},
        {"trickling within it", busy, false, 0ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(c.reply);
        QElapsedTimer elapsed;
        elapsed.start();
        const BrvHttpResponse response = send(*timed, get(server.url()));
        if (c.timesOut) {
            ASSERT_TRUE(response.error);
            EXPECT_EQ(response.error->kind(), Kind::sessionTaskFailed);
            EXPECT_EQ(response.error->transportFailure(), TransportFailure::timedOut);
            // A timed-out request must not end before its own time-out has passed: 400 ms for
            // silence, 1500 ms for the endless trickle.
            EXPECT_GE(elapsed.elapsed(), c.atLeast.count());
        } else {
            EXPECT_FALSE(response.error);
            EXPECT_EQ(response.body, QByteArray(8, 'y'));
        }
    }
}

TEST_F(BrvSessionManagerTest, ACancelledRequestEndsAsCancelledAndIsNotMistakenForATimeOut)
{
    ApiTestServer server;
    ScriptedReply silent;
    silent.fault = ScriptedReply::Fault::stall;
    server.setDefaultReply(silent);
    auto plain = session();

    // A token cancelled before sending ends the request without any connection.
    BrvCancellationToken early;
    early.cancel();
    BrvHttpRequest notSent = get(server.url());
    notSent.cancellation = early;
    const BrvHttpResponse before = send(*plain, notSent);
    ASSERT_TRUE(before.error);
    EXPECT_EQ(before.error->kind(), Kind::explicitlyCancelled);
    EXPECT_EQ(server.connectionCount(), 0);

    BrvCancellationToken token;
    BrvHttpRequest inFlight = get(server.url());
    inFlight.cancellation = token;
    // Cancelled from another thread once the server holds the request.
    std::thread canceller;
    // The cancelling thread starts in the server's requestReceived slot, so the request is surely
    // in flight. The token is copied into the thread and cancelling the copy ends the request, so
    // copies share one state.
    QObject::connect(&server, &ApiTestServer::requestReceived, &server,
                     [&canceller, token] { canceller = std::thread([token] { token.cancel(); }); });
    const BrvHttpResponse during = send(*plain, inFlight);
    // The thread must be joined before canceller is destroyed; destroying a joinable std::thread
    // calls std::terminate.
    canceller.join();
    ASSERT_TRUE(during.error);
    EXPECT_EQ(during.error->kind(), Kind::explicitlyCancelled);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(BrvSessionManagerTest, ARetryPolicyResendsOnPassingFailuresWithGrowingDelays)
{
    BrvRetryPolicy policy;
    // Delays double from this scale: 40, 80 and 160 ms. Two retries take at least 40 + 80 = 120 ms
    // and three take at least 40 + 80 + 160 = 280 ms, which are the atLeast values below.
    policy.exponentialBackoffScale = 40ms;
    ScriptedReply dropped = ScriptedReply::json(200, QByteArray(64, 'z'));
    // The connection closes after the headers, a passing failure that is retried like a 503.
    dropped.fault = ScriptedReply::Fault::closeAfterHeaders;
    const ScriptedReply unavailable = ScriptedReply::json(503, "{}");
    const ScriptedReply ok = ScriptedReply::json(200, R"({"done":1})");

    const struct {
        const char* name;
        BrvHttpMethod method;
        QList<BrvHttpMethod> retryableMethods;
        QList<ScriptedReply> replies;
        int expectedRequests;
        std::optional<int> finalStatus;
        std::chrono::milliseconds atLeast;
    } cases[] = {
        {"two 503 then success", BrvHttpMethod::post, policy.retryableMethods, {unavailable, unavailable, ok}, 3, 200, 120ms},
        {"a dropped connection then success", BrvHttpMethod::post, policy.retryableMethods, {dropped, ok}, 2, 200, 40ms},
        {"all four attempts fail", BrvHttpMethod::post, policy.retryableMethods,
         {unavailable, unavailable, unavailable, unavailable, ok}, 4, 503, 280ms},
        {"404 is not retried", BrvHttpMethod::post, policy.retryableMethods, {ScriptedReply::json(404, "{}"), ok}, 1, 404, 0ms},
        {"a method that may not be retried", BrvHttpMethod::post, {BrvHttpMethod::get}, {unavailable, ok}, 1, 503, 0ms},
    };
    auto plain = session();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ApiTestServer server;
        for (const ScriptedReply& reply : c.replies)
            server.enqueue(reply);
        BrvHttpRequest request = get(server.url(QStringLiteral("/studies")));
        request.method = c.method;
        // Every attempt must send the same body bytes.
        request.body = QByteArray("same bytes every time");
        request.retryPolicy = policy;
        request.retryPolicy->retryableMethods = c.retryableMethods;
        QElapsedTimer elapsed;
        elapsed.start();
        const BrvHttpResponse response = send(*plain, request);
        EXPECT_EQ(response.statusCode, c.finalStatus);
        EXPECT_GE(elapsed.elapsed(), c.atLeast.count());
        ASSERT_EQ(server.requests().size(), c.expectedRequests);
        for (const RecordedRequest& sent : server.requests())
            EXPECT_EQ(sent.body, "same bytes every time");
    }
}

TEST_F(BrvSessionManagerTest, CancellingWhileWaitingToRetryEndsTheRequest)
{
    ApiTestServer server;
    server.setDefaultReply(ScriptedReply::json(503, "{}"));
    BrvHttpRequest request = get(server.url());
    request.retryPolicy = BrvRetryPolicy{};
    // A 60 s delay would far outlast the test, so only the cancellation can end the wait.
    request.retryPolicy->exponentialBackoffScale = 60s;
    BrvCancellationToken token;
    request.cancellation = token;
    // Cancelling on the first request makes the session wait to retry with the token already
    // cancelled.
    QObject::connect(&server, &ApiTestServer::requestReceived, &server, [token] { token.cancel(); });
    auto plain = session();
    const BrvHttpResponse response = send(*plain, request);
    ASSERT_TRUE(response.error);
    EXPECT_EQ(response.error->kind(), Kind::explicitlyCancelled);
    // A single request shows the retry never took place.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(BrvSessionManagerTest, BodiesAreStreamedFromFilesOrFormsAndProgressIsReported)
{
    QTemporaryDir files;
    // The file is 3 MiB plus "end", so a body cut short or resent in part would show in the
    // comparison.
    const QByteArray content = QByteArray(3 * 1024 * 1024, 'd') + "end";
    QFile file(files.filePath(QStringLiteral("payload.dcm")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    ApiTestServer server;
    // Only the first reply is a 503; later requests get the server's default reply, which the test
    // expects to be 200.
    server.enqueue(ScriptedReply::json(503, "{}"));   // so the body goes twice
    auto plain = session();
    BrvHttpRequest request = get(server.url(QStringLiteral("/studies")));
    request.method = BrvHttpMethod::post;
    request.headers.insert(QStringLiteral("Content-Type"), QStringLiteral("application/dicom"));
    request.body = BrvFileBody{file.fileName()};
    request.retryPolicy = BrvRetryPolicy{};
    request.retryPolicy->exponentialBackoffScale = 10ms;
    QList<QPair<qint64, qint64>> progress;
    // Progress is reported on the GUI thread, and the last report gives the file's full size as
    // both sent and total.
    request.uploadProgress = [&](qint64 sent, qint64 total) {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        progress.append({sent, total});
    };
    const BrvHttpResponse response = send(*plain, request);
    EXPECT_EQ(response.statusCode, 200);
    ASSERT_EQ(server.requests().size(), 2);
    for (const RecordedRequest& sent : server.requests())
        EXPECT_TRUE(sent.body == content);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), qMakePair(qint64(content.size()), qint64(content.size())));

    server.enqueue(ScriptedReply::json(503, "{}"));
    BrvHttpRequest form = get(server.url(QStringLiteral("/bugreport")));
    form.method = BrvHttpMethod::post;
    form.retryPolicy = request.retryPolicy;
    // The form is given as a function that builds the multipart, and both attempts, requests 2 and
    // 3 on the server, carry it.
    form.body = BrvMultipartBody([] {
        auto multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"text\""));
        part.setBody("form body");
        multipart->append(part);
        return multipart;
    });
    EXPECT_EQ(send(*plain, form).statusCode, 200);
    ASSERT_EQ(server.requests().size(), 4);
    EXPECT_TRUE(server.requests().at(2).body.contains("form body"));
    EXPECT_TRUE(server.requests().at(3).body.contains("form body"));

    BrvHttpRequest missing = request;
    missing.body = BrvFileBody{files.filePath(QStringLiteral("missing.dcm"))};
    // A file body whose file does not exist is an invalid request.
    const BrvHttpResponse unreadable = send(*plain, missing);
    ASSERT_TRUE(unreadable.error);
    EXPECT_EQ(unreadable.error->kind(), Kind::invalidRequest);
}

TEST_F(BrvSessionManagerTest, ACallerOnAnotherThreadIsResumedOnTheGuiThread)
{
    ApiTestServer server;
    auto plain = session();
    BrvSessionManager* target = plain.get();
    const QUrl url = server.url();
    // before is read when the coroutine body starts, which the test expects to be on the worker
    // thread; after is read once send resumes it.
    auto call = [target, url]() -> QCoro::Task<QPair<QThread*, QThread*>> {
        QThread* before = QThread::currentThread();
        BrvHttpRequest request = get(url);
        const BrvHttpResponse response = co_await target->send(std::move(request));
        EXPECT_EQ(response.statusCode, 200);
        co_return qMakePair(before, QThread::currentThread());
    };
    std::optional<QCoro::Task<QPair<QThread*, QThread*>>> started;
    // The task object is kept in started and awaited later on the main thread; the worker only
    // starts it.
    std::thread worker([&] { started.emplace(call()); });
    worker.join();
    const auto [before, after] = awaitTask(std::move(*started));
    EXPECT_NE(before, qApp->thread());
    EXPECT_EQ(after, qApp->thread());
}

TEST_F(BrvSessionManagerTest, TransportFailuresAreTold)
{
    quint16 closedPort = 0;
    {
        // Listening on port 0 gets a free port, and closing the listener at the end of the block
        // leaves nothing listening there.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    ApiTestServer server;
    ScriptedReply dropped;
    dropped.fault = ScriptedReply::Fault::closeWithoutReply;
    // With only one dropped reply, the resend would get a real answer and no failure would show.
    server.setDefaultReply(dropped);   // every time: Qt itself resends once on a dropped connection
    auto plain = session();

    const struct {
        const char* name;
        QUrl url;
        TransportFailure failure;
    } cases[] = {
        {"nothing listens", QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort)), TransportFailure::cannotConnectToHost},
        {"the server drops the connection", server.url(), TransportFailure::networkConnectionLost},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BrvHttpResponse response = send(*plain, get(c.url));
        ASSERT_TRUE(response.error);
        EXPECT_EQ(response.error->kind(), Kind::sessionTaskFailed);
        EXPECT_EQ(response.error->transportFailure(), c.failure);
        EXPECT_FALSE(response.statusCode);
    }
}

TEST(BrvSessionManagerNetworkTest, OfflineAndUnresolvableHostsAreToldApartInAPrivateNetwork)
{
    // Skipped rather than failed when the machine cannot make a private network namespace.
    if (!PrivateNetwork::available())
        GTEST_SKIP() << "this machine does not allow a private network namespace";
    QTemporaryDir folder;
    const struct {
        const char* name;
        PrivateNetwork::Kind kind;
        QString transport;
        QString outcome;
    } cases[] = {
        {"no network at all", PrivateNetwork::Kind::offline, QStringLiteral("notConnectedToInternet"),
         QStringLiteral("BrvNoInternetConnectionError")},
        {"a network whose resolver knows no name", PrivateNetwork::Kind::withoutResolver, QStringLiteral("cannotFindHost"),
         QStringLiteral("BrvUnknownError")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The probe program runs inside the private network and sends one https request to the
        // staging host.
        const QStringList command = PrivateNetwork::command(
            c.kind, folder.path(), QStringLiteral(BRIVEL_API_PROBE),
            {QStringLiteral("send"), QStringLiteral("https://") + BrvHostTrustTable::stagingHost + QStringLiteral("/api/status")});
        QProcess probe;
        QProcessEnvironment probeEnvironment = QProcessEnvironment::systemEnvironment();
        probeEnvironment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        probe.setProcessEnvironment(probeEnvironment);
        probe.start(command.first(), command.mid(1));
        // The probe has 60 s to finish; its standard output and error are read together.
        ASSERT_TRUE(probe.waitForFinished(60000));
        const QString output = QString::fromUtf8(probe.readAllStandardOutput() + probe.readAllStandardError());
        // The output must name the transport failure and end with the class name of the resulting
        // error, so no network and no resolver are told apart.
        EXPECT_TRUE(output.contains(QStringLiteral("transport: ") + c.transport)) << output.toStdString();
        EXPECT_TRUE(output.trimmed().endsWith(c.outcome)) << output.toStdString();
    }
}

namespace {

// A loopback server whose one reply has the given head and then a body that never ends, written as fast
// as the connection takes it.
class EndlessReplyServer : public QObject {
public:
    // m_started is shared by every connection, so the server only ever writes one reply.
    explicit EndlessReplyServer(QByteArray head) : m_head(std::move(head))
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // Later reads on the connection are ignored once the head and the endless body
                // have begun.
                if (m_started)
                    return;
                m_started = true;
                socket->readAll();
                socket->write(m_head);
                writeMore(socket);
            });
            connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] {
                // More is written only once less than one block waits to be sent, so at most about
                // two blocks, 128 KiB, wait at any time.
                if (socket->bytesToWrite() < block.size())
                    writeMore(socket);
            });
            // A socket deletes itself when the client closes it.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/endless").arg(m_server.serverPort())); }

private:
    // Writing stops once the socket is no longer connected, as after the client ends the request.
    void writeMore(QTcpSocket* socket)
    {
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
        socket->write(block);
    }

    const QByteArray block = QByteArray(64 * 1024, 'x');
    QTcpServer m_server;
    QByteArray m_head;
    bool m_started = false;
};

} // namespace

TEST_F(BrvSessionManagerTest, RepliesPastTheirLimitEndTheRequestBeforeMemoryFillsUp)
{
    const struct {
        const char* name;
        QByteArray head;
    } cases[] = {
        {"an endless body", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n"},
        {"a declared length past the limit", "HTTP/1.1 200 OK\r\nContent-Length: 10000000000\r\n\r\n"},
    };
    // The body never ends and the declared length is 10^10 bytes, so each case is well past 8 MiB.
    const qint64 limit = 8 * 1024 * 1024;   // a few MB: what the cloud's records never come near
    auto own = session();
    own->setTimeouts(10s, 30s);   // without a limit an endless body would only end with the time-out
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EndlessReplyServer server(c.head);
        BrvHttpRequest request = get(server.url());
        qint64 mostReceived = 0;
        // mostReceived is the most bytes the progress reports ever gave, that is, how far the
        // reply got before it was cut.
        request.downloadProgress = [&](qint64 received, qint64) { mostReceived = std::max(mostReceived, received); };
        const BrvHttpResponse response = send(*own, request);
        ASSERT_TRUE(response.error);
        EXPECT_EQ(response.error->kind(), Kind::sessionTaskFailed);
        EXPECT_EQ(response.error->transportFailure(), TransportFailure::badServerResponse);
        EXPECT_TRUE(response.error->underlying().startsWith(QStringLiteral("The reply is larger than")))
            << response.error->underlying().toStdString();
        // The response holds either no body or an empty one, never the bytes read before the cut.
        EXPECT_FALSE(response.body && !response.body->isEmpty());
        // What the reply took in stays within one read of the limit.
        EXPECT_LE(mostReceived, limit + 1024 * 1024);
    }
}
