// Requests with a file or device body, which the session sends by its own HTTP/1.1 writer
// (BrvStreamedReply), against the loopback test server.
#include "BrivelAPI/Common/Internal/BrvStreamedReply.h"

#include "BrivelAPI/Common/BrvSessionManager.h"

#include "tests/support/ApiTestEnvironment.h"
#include "tests/support/ApiTestServer.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/TestCertificateAuthority.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstring>
#include <future>

using namespace std::chrono_literals;
using Kind = BrvHttpClientError::Kind;
using TransportFailure = BrvHttpClientError::TransportFailure;

namespace {

// Registering at static initialization puts `ApiTestEnvironment` in place before any test runs;
// gtest takes ownership, and the pointer is kept only so the call has somewhere to go.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new ApiTestEnvironment);
// The cases below are sized around this block so that bodies end just before, exactly on and just
// past a block boundary.
constexpr qint64 block = BrvHttp1Exchange::blockSize;

// Gives deterministic bytes, `(index * 7 + index / 251) & 0xff`. Index 1 gives 7, and index 251
// gives (1757 + 1) & 0xff = 222. The `/ 251` term stops the content repeating every 256 bytes, and
// `Qt::Uninitialized` is enough because every byte is written.
QByteArray pattern(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 index = 0; index < size; ++index)
        bytes[index] = static_cast<char>((index * 7 + index / 251) & 0xff);
    return bytes;
}

// Returns a factory, not a device. Each call opens a fresh read-only `QBuffer` over the captured
// copy, so a body that must be sent again (on a retry or a 307) starts from byte zero.
BrvDeviceBody bufferBody(const QByteArray& content)
{
    return [content]() -> std::unique_ptr<QIODevice> {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(content);
        buffer->open(QIODevice::ReadOnly);
        return buffer;
    };
}

// A body whose reads past the first block wait until released: the sender is held mid-body.
class HeldBody final : public QIODevice {
public:
    // Opening unbuffered sends every read straight to `readData`, so `pos()` tracks what the
    // sender has actually taken. The device is already open when the factory hands it over.
    HeldBody(qint64 size, std::shared_future<void> released) : m_size(size), m_released(std::move(released))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // Reports the full size without holding any data; `readData` makes up 'h' bytes up to it.
    qint64 size() const override { return m_size; }

protected:
    // Reads inside the first block return at once. Any read from offset `block` onward waits up to
    // 10 s for release and fails with -1 if the wait runs out. Once released, it fills
    // `min(maxSize, m_size - pos())`, so a read at the end returns 0.
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (pos() >= block && m_released.wait_for(10s) != std::future_status::ready)
            return -1;
        const qint64 count = std::min(maxSize, m_size - pos());
        std::memset(data, 'h', static_cast<size_t>(count));
        return count;
    }
    // A body is only read; every write fails.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 m_size;
    std::shared_future<void> m_released;
};

// Every test here builds its own loopback servers and sessions, so no state carries from one test
// to the next.
class BrvStreamedReplyTest : public ::testing::Test {
protected:
    // Adds the shared test CA so that loopback server certificates chain to a root the session
    // accepts; the default table trusts both loopback host names.
    std::unique_ptr<BrvSessionManager> session(BrvHostTrustTable table = trusting())
    {
        auto made = std::make_unique<BrvSessionManager>(std::move(table));
        made->addCaCertificates({TestCertificateAuthority::shared().caCertificate()});
        return made;
    }

    // Gives both loopback names an empty evaluator value, the same value the HTTPS test passes
    // when no key is pinned.
    static BrvHostTrustTable trusting()
    {
        BrvHostTrustTable table;
        table.setEvaluator(QStringLiteral("localhost"), {});
        table.setEvaluator(QStringLiteral("127.0.0.1"), {});
        return table;
    }

    // The Content-Type is set here so the streamed-reply tests can see it arrive unchanged at the
    // server.
    static BrvHttpRequest post(const QUrl& url, BrvRequestBody body)
    {
        BrvHttpRequest request;
        request.method = BrvHttpMethod::post;
        request.url = url;
        request.headers.insert(QStringLiteral("Content-Type"), QStringLiteral("application/dicom"));
        request.body = std::move(body);
        return request;
    }

    // Blocks until the session's task finishes and returns its response, including a failed one.
    static BrvHttpResponse send(BrvSessionManager& session, BrvHttpRequest request)
    {
        return awaitTask(session.send(std::move(request)));
    }
};

} // namespace

TEST_F(BrvStreamedReplyTest, BodiesArriveByteForByteWithProgressRisingToTheTotal)
{
    QTemporaryDir folder;
    const struct {
        const char* name;
        qint64 size;
        bool fromFile;
    } cases[] = {
        {"empty", 0, false},
        {"one byte", 1, false},
        {"a byte short of a block", block - 1, false},
        {"one block", block, false},
        {"a byte past a block", block + 1, true},
        {"several blocks and a piece", 3 * block + 7, true},
    };
    ApiTestServer server;
    auto plain = session();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A body larger than a block is swapped for a file holding the same bytes, so both body
        // kinds are sent. The `QFile` is destroyed at the end of the `if`, closing and flushing
        // the file before the request reads it.
        const QByteArray content = pattern(c.size);
        BrvRequestBody body = bufferBody(content);
        if (c.fromFile) {
            QFile file(folder.filePath(QStringLiteral("%1.bin").arg(c.size)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(content), c.size);
            body = BrvFileBody{file.fileName()};
        }
        BrvHttpRequest request = post(server.url(QStringLiteral("/studies?x=1")), body);
        QList<QPair<qint64, qint64>> progress;
        // Progress must be reported on the application thread; each report is kept for the order
        // checks below.
        request.uploadProgress = [&progress](qint64 sent, qint64 total) {
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
            progress.append({sent, total});
        };
        const BrvHttpResponse response = send(*plain, request);
        ASSERT_FALSE(response.error) << response.error->underlying().toStdString();
        EXPECT_EQ(response.statusCode, 200);
        EXPECT_EQ(response.body, QByteArray("{}"));

        const RecordedRequest received = server.requests().last();
        EXPECT_EQ(received.method, "POST");
        EXPECT_EQ(received.target, "/studies?x=1");
        EXPECT_TRUE(received.body == content);
        EXPECT_EQ(received.header("Content-Length"), QByteArray::number(c.size));
        EXPECT_EQ(received.header("Content-Type"), "application/dicom");
        EXPECT_EQ(received.header("Host"), "127.0.0.1:" + QByteArray::number(server.serverPort()));
        EXPECT_EQ(received.header("Connection"), "close");   // our writer's, not Qt's
        // An empty body sends no bytes, so no progress is reported at all.
        if (c.size == 0) {
            EXPECT_TRUE(progress.isEmpty());
            continue;
        }
        ASSERT_FALSE(progress.isEmpty());
        // The last report must be (size, size), and the sent counts must strictly rise. For `3 *
        // block + 7` that means several reports ending at the full count.
        EXPECT_EQ(progress.last(), qMakePair(c.size, c.size));
        for (qsizetype index = 1; index < progress.size(); ++index)
            EXPECT_LT(progress[index - 1].first, progress[index].first);
    }
    // One connection per case: no connection is reused across requests, in line with the
    // `Connection: close` header.
    EXPECT_EQ(server.connectionCount(), static_cast<int>(std::size(cases)));
}

TEST_F(BrvStreamedReplyTest, RepliesAreReadByTheirFramingAndGarbageGivesAClearError)
{
    // About 70 KB of field value, which runs past the 64 KB header limit named in the error text.
    const QByteArray longField = "X-Long: " + QByteArray(70 * 1024, 'a') + "\r\n";
    const struct {
        const char* name;
        QByteArray raw;
        std::optional<int> status;   // none when the reply could not be read, however far it got
        QByteArray body;
        QString failure;   // part of the error's text; empty: no error
    } cases[] = {
        {"content length", "HTTP/1.1 201 Created\r\nContent-Length: 5\r\nContent-Type: text/plain\r\n\r\nhello and more",
         201, "hello", {}},
        {"chunked, with an extension and a trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4;x=y\r\nwiki\r\n6\r\npedia \r\nE\r\nin \r\n\r\nchunks.\r\n0\r\nT: 1\r\n\r\n",
         200, "wikipedia in \r\n\r\nchunks.", {}},
        {"until the connection ends", "HTTP/1.0 200 OK\r\n\r\nto the end", 200, "to the end", {}},
        {"after an interim reply", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 202 Accepted\r\nContent-Length: 2\r\n\r\nok",
         202, "ok", {}},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", 204, "", {}},
        {"a status line that is not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", std::nullopt, {}, QStringLiteral("not an HTTP/1.1 reply")},
        {"a status without digits", "HTTP/1.1 OK\r\n\r\n", std::nullopt, {}, QStringLiteral("not an HTTP/1.1 reply")},
        {"a header past its limit", "HTTP/1.1 200 OK\r\n" + longField + "\r\n", std::nullopt, {},
         QStringLiteral("header is larger than 64 KB")},
        {"a malformed header field", "HTTP/1.1 200 OK\r\nno colon here\r\n\r\n", std::nullopt, {},
         QStringLiteral("malformed header field")},
        {"a malformed chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", std::nullopt, {},
         QStringLiteral("chunked body is malformed")},
        {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", std::nullopt, {},
         QStringLiteral("Content-Length is not valid")},
    };
    ApiTestServer server;
    auto plain = session();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case queues one raw reply for the next request, so the cases run one at a time
        // against the same server.
        ScriptedReply reply;
        reply.raw = c.raw;
        server.enqueue(reply);
        const BrvHttpResponse response = send(*plain, post(server.url(), bufferBody("body")));
        EXPECT_EQ(response.statusCode, c.status);
        if (c.failure.isEmpty()) {
            EXPECT_FALSE(response.error) << response.error->underlying().toStdString();
            EXPECT_EQ(response.body, c.body);
        } else {
            ASSERT_TRUE(response.error);
            // Every unreadable reply is reported the same way, as a failed session task with
            // `badServerResponse`; only the text differs. In the chunked case, hex E is 14 bytes,
            // "in " + "\r\n\r\n" + "chunks.", which is why CRLFs appear inside the expected body.
            EXPECT_EQ(response.error->kind(), Kind::sessionTaskFailed);
            EXPECT_EQ(response.error->transportFailure(), TransportFailure::badServerResponse);
            EXPECT_TRUE(response.error->underlying().contains(c.failure)) << response.error->underlying().toStdString();
            EXPECT_TRUE(response.body.value_or(QByteArray()).isEmpty());
        }
    }
}

TEST_F(BrvStreamedReplyTest, AConnectionDroppedMidBodyIsALostConnectionThatTheRetryPolicyRetries)
{
    // Four blocks, so the server's close lands while the body is still being sent.
    const QByteArray content = pattern(4 * block);
    BrvRetryPolicy policy;
    // A short backoff scale keeps the retried case quick.
    policy.exponentialBackoffScale = 10ms;
    const struct {
        const char* name;
        std::optional<BrvRetryPolicy> policy;
        int connections;
        std::optional<int> status;
    } cases[] = {
        {"sent once", std::nullopt, 1, std::nullopt},
        {"with a retry policy", policy, 2, 200},
    };
    auto plain = session();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server per case keeps the connection count starting at zero.
        ApiTestServer server;
        ScriptedReply dropping;
        dropping.fault = ScriptedReply::Fault::closeMidRequest;
        server.enqueue(dropping);
        BrvHttpRequest request = post(server.url(), bufferBody(content));
        request.retryPolicy = c.policy;
        const BrvHttpResponse response = send(*plain, request);
        // Without a policy, only the dropped connection is made. With one, a second connection
        // carries the full body again, and only that completed request is recorded.
        EXPECT_EQ(server.connectionCount(), c.connections);
        EXPECT_EQ(response.statusCode, c.status);
        if (c.status) {
            EXPECT_FALSE(response.error);
            ASSERT_EQ(server.requests().size(), 1);
            EXPECT_TRUE(server.requests().first().body == content);
        } else {
            ASSERT_TRUE(response.error);
            EXPECT_EQ(response.error->kind(), Kind::sessionTaskFailed);
            EXPECT_EQ(response.error->transportFailure(), TransportFailure::networkConnectionLost);
        }
    }
}

TEST_F(BrvStreamedReplyTest, ASilentServerTimesOut)
{
    ApiTestServer server;
    ScriptedReply silent;
    silent.fault = ScriptedReply::Fault::stall;
    server.enqueue(silent);
    auto timed = session();
    // The request must end on the 300 ms limit; the elapsed check below only bounds the time from
    // beneath.
    timed->setTimeouts(300ms, 10s);
    QElapsedTimer elapsed;
    elapsed.start();
    // One byte past a block, so the body spans more than one block before the server falls silent.
    const BrvHttpResponse response = send(*timed, post(server.url(), bufferBody(pattern(block + 1))));
    ASSERT_TRUE(response.error);
    EXPECT_EQ(response.error->kind(), Kind::sessionTaskFailed);
    EXPECT_EQ(response.error->transportFailure(), TransportFailure::timedOut);
    EXPECT_GE(elapsed.elapsed(), 300);
    // The server still recorded the whole request before it stopped answering.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(BrvStreamedReplyTest, CancellingMidBodyEndsTheRequestWithoutWaitingForTheSender)
{
    ApiTestServer server;
    auto plain = session();
    const qint64 size = 8 * block;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    BrvCancellationToken token;
    // `HeldBody` stops the sender after the first block, so cancellation arrives while the body is
    // only partly sent.
    BrvHttpRequest request = post(server.url(), BrvDeviceBody([released]() -> std::unique_ptr<QIODevice> { return std::make_unique<HeldBody>(8 * block, released); }));
    request.cancellation = token;
    QList<qint64> progress;
    // Cancels on the first report, so exactly one report is expected, with a count between 0 and
    // the full size.
    request.uploadProgress = [&progress, token](qint64 sent, qint64) {
        progress.append(sent);
        token.cancel();
    };
    // Returns while the sender is still blocked in `HeldBody`; release only happens afterwards, so
    // this shows the request does not wait for the sender.
    const BrvHttpResponse response = send(*plain, request);
    release.set_value();   // the sender, held mid-body until now, finds its request gone
    ASSERT_TRUE(response.error);
    EXPECT_EQ(response.error->kind(), Kind::explicitlyCancelled);
    ASSERT_EQ(progress.size(), 1);
    EXPECT_GT(progress.first(), 0);
    EXPECT_LT(progress.first(), size);
    // No complete request reached the server.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(BrvStreamedReplyTest, OverHttpsTheChainIsValidatedAndPinnedBeforeAByteIsSent)
{
    TestCertificateAuthority& authority = TestCertificateAuthority::shared();
    const TestCertificateAuthority::Identity& trusted = TestCertificateAuthority::loopbackServer();
    const TestCertificateAuthority::Identity untrusted = authority.selfSigned(QStringLiteral("streamed-self"));
    const struct {
        const char* name;
        TestCertificateAuthority::Identity identity;
        std::optional<QSslKey> pinned;
        bool passes;
    } cases[] = {
        {"a trusted chain", trusted, std::nullopt, true},
        {"the pinned key of the server", trusted, trusted.certificate.publicKey(), true},
        {"another pinned key", trusted, untrusted.certificate.publicKey(), false},
        {"an untrusted certificate", untrusted, std::nullopt, false},
    };
    const QByteArray content = pattern(block + 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only "localhost" is configured, matching `urlByName()`. A pinned key replaces the empty
        // evaluator used for trusted chains.
        BrvHostTrustTable table;
        table.setEvaluator(QStringLiteral("localhost"),
                           {c.pinned ? std::optional(PublicKeysTrustEvaluator({*c.pinned})) : std::nullopt});
        auto secure = session(table);
        // Each case starts its own server presenting that case's certificate.
        ApiTestServer server(c.identity);
        const BrvHttpResponse response = send(*secure, post(server.urlByName(), bufferBody(content)));
        if (c.passes) {
            ASSERT_FALSE(response.error) << response.error->underlying().toStdString();
            EXPECT_EQ(response.statusCode, 200);
            ASSERT_EQ(server.requests().size(), 1);
            EXPECT_TRUE(server.requests().first().body == content);
        } else {
            ASSERT_TRUE(response.error);
            EXPECT_EQ(response.error->kind(), Kind::serverTrustFailed);
            EXPECT_FALSE(response.statusCode);
            // A trust failure leaves no status, and the server records no request: nothing is sent
            // before the check passes.
            EXPECT_TRUE(server.requests().isEmpty());
        }
    }
}

TEST_F(BrvStreamedReplyTest, RedirectsWithinTheOriginAreFollowedAsQtFollowsThem)
{
    ApiTestServer server;
    ApiTestServer elsewhere;
    auto plain = session();
    const QByteArray content = pattern(block + 5);
    const struct {
        const char* name;
        int status;
        QByteArray location;
        QByteArray method;        // of the request that follows
        bool bodyAgain;
    } cases[] = {
        {"307 keeps the method and body", 307, "/moved", "POST", true},
        {"303 fetches the target", 303, "/report", "GET", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(ScriptedReply::redirect(c.status, c.location));
        const BrvHttpResponse response = send(*plain, post(server.url(QStringLiteral("/studies")), bufferBody(content)));
        EXPECT_FALSE(response.error);
        EXPECT_EQ(response.statusCode, 200);
        const RecordedRequest followed = server.requests().last();
        EXPECT_EQ(followed.target, c.location);
        EXPECT_EQ(followed.method, c.method);
        // A 307 must resend the body, which works only because the body factory can open it again;
        // a 303 follows with a GET and no body.
        EXPECT_EQ(followed.body, c.bodyAgain ? content : QByteArray());
    }

    // A different server listens on a different port, so this target is of another origin.
    server.enqueue(ScriptedReply::redirect(307, elsewhere.url(QStringLiteral("/steal")).toEncoded()));
    const BrvHttpResponse refused = send(*plain, post(server.url(QStringLiteral("/studies")), bufferBody(content)));
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->kind(), Kind::redirectRefused);
    // The redirect is refused before any request reaches the other server.
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}
