/*
 * Tests STOW uploads against the shared test server. A single file is sent as the raw body; a
 * batch is sent as a multipart body under a fresh boundary. Both carry the token, the device id
 * and a SHA-256 digest of the body. The fixture records how many requests the server already
 * holds, so sent() shows only this test's requests. It shortens the retry backoff, and TearDown
 * restores the default policy and session timeouts for the tests after it. The cases cover exact
 * bytes and headers, retry timing and counts, the order in which refused replies are decoded, odd
 * success replies, transport faults, unreadable or changing files, prepared bodies, progress and
 * cancellation.
 */
#include "BrivelAPI/api/DicomWeb/BrvStowAPI.h"

#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/Common/BrvSessionManager.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/api/DicomWeb/BrvStowMultipartBody.h"
#include "BrivelAPI/api/DicomWeb/BrvStowResponse.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CloudPeerEnvironment.h"
#include "tests/support/ExpectThrows.h"
#include "tests/support/TestHome.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>

using Kind = BrvHttpClientError::Kind;
using TransportFailure = BrvHttpClientError::TransportFailure;
using Outcome = BrvStowInstanceOutcomes::Outcome;
using namespace std::chrono_literals;

namespace {

// Registers the environment that supplies the test server for every test here. The stored pointer
// only forces registration during static initialisation.
const auto* const brvStowAPITestEnvironment =
    ::testing::AddGlobalTestEnvironment(new CloudPeerEnvironment(CloudPeerEnvironment::Peer::testServer));

// The token contains slash, plus and equals signs, so the tests show that Authorization carries it
// byte for byte with no escaping.
const QString stowToken = QStringLiteral("eyJ0b2tlbi1mb3ItdGVzdHMifQ.sig/with+chars==");
const QString stowDeviceId = QStringLiteral("device-7F3A");

QByteArray sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Rebuilds the expected multipart body. Each part is a dash-dash line with the boundary, one
// content type line, a blank line, the content and a CRLF; a closing boundary line with trailing
// dashes ends the body.
QByteArray framed(const QList<QByteArray>& contents, const QByteArray& boundary)
{
    QByteArray body;
    for (const QByteArray& content : contents)
        body += "--" + boundary + "\r\nContent-Type: application/dicom\r\n\r\n" + content + "\r\n";
    return body + "--" + boundary + "--\r\n";
}

// Wraps the DICOM JSON reply so the cases below read as STOW replies.
ScriptedReply stowDicomJson(int status, const QByteArray& body)
{
    return ScriptedReply::dicomJson(status, body);
}

// Builds a STOW report. Each failed UID becomes an item under 00081198; stored UIDs, if any are
// given, become items under 00081199. Each UID sits under 00081155, matching the failedSopSequence
// and instance outcome lookups that the tests read.
QByteArray reportBody(const QStringList& failedUids, const QStringList& storedUids = {})
{
    QJsonArray failedItems;
    for (const QString& uid : failedUids)
        failedItems.append(QJsonObject{
            {QStringLiteral("00091097"), QJsonObject{{"vr", "LO"}, {"Value", QJsonArray{"Duplicate instance"}}}},
            {QStringLiteral("00081197"), QJsonObject{{"vr", "US"}, {"Value", QJsonArray{272}}}},
            {QStringLiteral("00081155"), QJsonObject{{"vr", "UI"}, {"Value", QJsonArray{uid}}}}});
    QJsonObject reply{{QStringLiteral("00081198"), QJsonObject{{"vr", "SQ"}, {"Value", failedItems}}}};
    if (!storedUids.isEmpty()) {
        QJsonArray storedItems;
        for (const QString& uid : storedUids)
            storedItems.append(QJsonObject{{QStringLiteral("00081155"), QJsonObject{{"vr", "UI"}, {"Value", QJsonArray{uid}}}}});
        reply.insert(QStringLiteral("00081199"), QJsonObject{{"vr", "SQ"}, {"Value", storedItems}});
    }
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

class BrvStowAPITest : public ::testing::Test {
protected:
    // Clears any handler left by an earlier test and marks where this test's requests begin,
    // because the shared server keeps every request.
    void SetUp() override
    {
        server.setHandler({});
        m_firstRequest = server.requests().size();
        NetworkSettings::setToken(stowToken);
        BrvRetryPolicy quick = BrvStowAPI::defaultRetryPolicy();
        // A 10 ms backoff scale keeps tests that retry quick. Only the overload timing test puts
        // the default policy back.
        quick.exponentialBackoffScale = 10ms;
        BrvStowAPI::setRetryPolicy(quick);
    }
    void TearDown() override
    {
        BrvStowAPI::setRetryPolicy(BrvStowAPI::defaultRetryPolicy());
        BrvSessionManager::shared().setTimeouts(BrvSessionManager::defaultRequestTimeout,
                                                BrvSessionManager::defaultResourceTimeout);
    }

    // Names files file-1.dcm, file-2.dcm and so on, counting from one in each test. The
    // changing-file test relies on this to rewrite its first file by name.
    QString writeFile(const QByteArray& bytes) { return home.writeFile(QStringLiteral("file-%1.dcm").arg(++m_files), bytes); }
    QList<RecordedRequest> sent() const { return server.requests().mid(m_firstRequest); }
    // The file alone, or as a batch of one.
    static QJsonObject upload(const QString& file, bool batch)
    {
        // awaitTask rethrows the upload's error, so callers catch it directly.
        return batch ? awaitTask(BrvStowAPI::upload(QStringList{file}, stowDeviceId)) : awaitTask(BrvStowAPI::upload(file, stowDeviceId));
    }

    TestHome home;
    ApiTestServer& server = CloudPeerEnvironment::server();

private:
    qsizetype m_firstRequest = 0;
    int m_files = 0;
};

} // namespace

TEST_F(BrvStowAPITest, BatchSendsTheExactMultipartRequest)
{
    // The contents include an empty file, one holding text that looks like framing, and one large
    // file, so the body must still match byte for byte.
    const QList<QByteArray> contents{QByteArray("DICM first"), QByteArray(), QByteArray("\r\n--BOUND looks like framing"),
                                     QByteArray(70000, 'y')};
    QStringList files;
    qsizetype bytes = 0;
    for (const QByteArray& content : contents) {
        files << writeFile(content);
        bytes += content.size();
    }
    server.enqueue(stowDicomJson(200, R"({"00081190":{"vr":"UR","Value":["x"]}})"));

    const QJsonObject reply = awaitTask(BrvStowAPI::upload(files, stowDeviceId));

    EXPECT_EQ(reply.value(QStringLiteral("00081190")).toObject().value(QStringLiteral("vr")).toString(), QStringLiteral("UR"));
    ASSERT_EQ(sent().size(), 1);
    const RecordedRequest request = sent().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/cloud/studies");

    // The boundary must be BOUND followed by 32 uppercase hex digits, and nothing may follow it in
    // the header.
    const QRegularExpression contentType(QStringLiteral("^multipart/related; type=application/dicom; boundary=(BOUND[0-9A-F]{32})$"));
    const QRegularExpressionMatch match = contentType.match(QString::fromLatin1(request.header("Content-Type").value_or("")));
    ASSERT_TRUE(match.hasMatch()) << request.header("Content-Type").value_or("").constData();
    const QByteArray boundary = match.captured(1).toLatin1();

    EXPECT_EQ(request.body, framed(contents, boundary));
    // The boundary has 37 characters, so each part adds 2+37+37+2 = 78 bytes and the closing line
    // adds 2+37+4 = 43. For these four files the body is their bytes plus 312 plus 43.
    EXPECT_EQ(request.body.size(), bytes + 78 * contents.size() + 43);
    EXPECT_EQ(request.header("Accept"), "application/dicom+json,application/json");
    EXPECT_EQ(request.header("Authorization"), stowToken.toUtf8());
    EXPECT_EQ(request.header("DeviceId"), stowDeviceId.toUtf8());
    // The digest header is the lowercase hex SHA-256 of exactly the bytes that arrived.
    EXPECT_EQ(request.header("X-Content-SHA256"), sha256Hex(request.body));
    EXPECT_EQ(request.header("Content-Length"), QByteArray::number(request.body.size()));
    // Nothing but our five headers and the transport's own.
    const QList<QByteArray> allowed{"content-type", "accept", "authorization", "deviceid", "x-content-sha256",
                                    "host", "content-length", "connection", "accept-encoding", "accept-language",
                                    "user-agent"};
    // Header names come back in lowercase, hence the lowercase allow list.
    for (const QByteArray& name : request.headerNames())
        EXPECT_TRUE(allowed.contains(name)) << name.constData();
}

// No reply is enqueued, so both uploads get the server's default answer. The two boundaries
// differ, and since the boundary is inside the hashed body, so do the digests.
TEST_F(BrvStowAPITest, EveryBatchHasANewBoundary)
{
    const QStringList files{writeFile("one")};
    awaitTask(BrvStowAPI::upload(files, stowDeviceId));
    awaitTask(BrvStowAPI::upload(files, stowDeviceId));
    ASSERT_EQ(sent().size(), 2);
    EXPECT_NE(sent()[0].header("Content-Type"), sent()[1].header("Content-Type"));
    EXPECT_NE(sent()[0].header("X-Content-SHA256"), sent()[1].header("X-Content-SHA256"));
}

TEST_F(BrvStowAPITest, SingleFileSendsTheFileAsItIs)
{
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"a file", QByteArray("DICM") + QByteArray(300000, '\x7f')},
        {"an empty file", QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = sent().size();
        awaitTask(BrvStowAPI::upload(writeFile(c.content), stowDeviceId));
        ASSERT_EQ(sent().size(), before + 1);
        const RecordedRequest request = sent().last();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/cloud/studies");
        // A single file goes with no framing: the body is the file itself, even when it is empty.
        EXPECT_EQ(request.body, c.content);
        EXPECT_EQ(request.header("Content-Type"), "application/dicom");
        EXPECT_EQ(request.header("X-Content-SHA256"), sha256Hex(c.content));
        EXPECT_EQ(request.header("Authorization"), stowToken.toUtf8());
        EXPECT_EQ(request.header("DeviceId"), stowDeviceId.toUtf8());
        // The single upload sends no Accept header. This is why a web page reply fails differently
        // for a single file than for a batch.
        EXPECT_FALSE(request.header("Accept"));
        EXPECT_FALSE(request.header("BundleId"));
        EXPECT_FALSE(request.header("Transfer-Encoding"));
    }
    // The last request is the empty file's, so the digest of zero bytes is also pinned to a fixed
    // hex value.
    EXPECT_EQ(sent().last().header("X-Content-SHA256"), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST_F(BrvStowAPITest, WithoutAStoredTokenAuthorizationIsSentEmpty)
{
    // With no stored token, both kinds of upload still send an Authorization header, with an empty
    // value.
    NetworkSettings::setToken(std::nullopt);
    const QString file = writeFile("content");
    awaitTask(BrvStowAPI::upload(file, stowDeviceId));
    awaitTask(BrvStowAPI::upload(QStringList{file}, stowDeviceId));
    ASSERT_EQ(sent().size(), 2);
    for (const RecordedRequest& request : sent()) {
        EXPECT_EQ(request.header("Authorization"), QByteArray());
        EXPECT_FALSE(request.header("BundleId"));
    }
}

TEST_F(BrvStowAPITest, OverloadIsRetriedAfterOneTwoAndFourSecondsWithTheSameBytes)
{
    // The default policy is put back here so the real delays can be measured.
    BrvStowAPI::setRetryPolicy(BrvStowAPI::defaultRetryPolicy());
    for (int attempt = 0; attempt < 3; ++attempt)
        server.enqueue(ScriptedReply::json(503, "{}"));
    server.enqueue(stowDicomJson(200, R"({"attempt":4})"));
    QList<qint64> arrivals;
    QElapsedTimer clock;
    clock.start();
    QObject context;
    QObject::connect(&server, &ApiTestServer::requestReceived, &context, [&] { arrivals << clock.elapsed(); });

    const QJsonObject reply = awaitTask(BrvStowAPI::upload(QStringList{writeFile("a"), writeFile("b")}, stowDeviceId));

    EXPECT_EQ(reply.value(QStringLiteral("attempt")).toInt(), 4);
    ASSERT_EQ(arrivals.size(), 4);
    const qint64 expected[] = {1000, 2000, 4000};
    for (int retry = 0; retry < 3; ++retry) {
        const qint64 waited = arrivals[retry + 1] - arrivals[retry];
        // Qt's coarse timers may fire up to 5% early.
        EXPECT_GE(waited, expected[retry] * 94 / 100) << "retry " << retry;
        // The upper bound gives each wait up to 900 ms of slack on top of its expected time. For
        // example, the last wait must fall between 3760 ms and 4900 ms.
        EXPECT_LT(waited, expected[retry] + 900) << "retry " << retry;
    }
    for (const RecordedRequest& request : sent()) {
        // Every retry resends the same bytes, so the boundary and the digest stay the same across
        // attempts.
        EXPECT_EQ(request.body, sent().first().body);
        EXPECT_EQ(request.header("X-Content-SHA256"), sha256Hex(request.body));
    }
}

TEST_F(BrvStowAPITest, RefusedRepliesAreDecodedReportFirstThenErrorBodyThenTheClientError)
{
    const QString stored = QStringLiteral("1.2.3.1");
    const QString refused = QStringLiteral("1.2.3.2");
    // Each case lists the scripted replies, how many requests must arrive, and a check of the
    // thrown error. A report wins over an error body, and an error body wins over the plain client
    // error.
    const struct {
        const char* name;
        QList<ScriptedReply> replies;
        int attempts;
        std::function<void(const std::exception_ptr&)> check;
    } cases[] = {
        {"409 with a failure report", {stowDicomJson(409, reportBody({refused}, {stored}))}, 1,
         [&](const std::exception_ptr& thrown) {
             try {
                 std::rethrow_exception(thrown);
             } catch (const BrvStowResponse& report) {
                 // A 409 whose body holds a report is thrown as the decoded report. That report
                 // also answers per UID whether it was stored, failed or is not named.
                 ASSERT_EQ(report.failedSopSequence.Value.size(), 1);
                 EXPECT_EQ(report.failedSopSequence.Value[0].referencedInstanceUid.Value, QStringList{refused});
                 EXPECT_EQ(report.instanceOutcomes().outcome(stored), Outcome::stored);
                 EXPECT_EQ(report.instanceOutcomes().outcome(refused), Outcome::failed);
                 EXPECT_EQ(report.instanceOutcomes().outcome(QStringLiteral("1.2.3.3")), Outcome::notStored);
                 EXPECT_EQ(report.statusCode(), 409) << "a refusal can be told from a failure of the service";
             }
         }},
        {"400 with a report is not retried", {stowDicomJson(400, reportBody({refused}))}, 1,
         [](const std::exception_ptr& thrown) { EXPECT_THROW(std::rethrow_exception(thrown), BrvStowResponse); }},
        {"500 with an error body, after all retries",
         QList<ScriptedReply>(4, ScriptedReply::json(500, R"({"errorCode":3503,"message":"Storage is full"})")), 4,
         [](const std::exception_ptr& thrown) {
             try {
                 std::rethrow_exception(thrown);
             } catch (const BrvErrorResponse& error) {
                 EXPECT_EQ(error.errorCode(), BrvErrorCodes::storageLimitExceeded);
                 EXPECT_STREQ(error.what(), "Storage is full");
                 EXPECT_EQ(error.statusCode(), 500);
             }
         }},
        {"401 without a usable body", {ScriptedReply::json(401, R"({"error":"no"})")}, 1,
         [](const std::exception_ptr& thrown) {
             try {
                 std::rethrow_exception(thrown);
             } catch (const BrvHttpClientError& error) {
                 EXPECT_EQ(error.kind(), Kind::unacceptableStatusCode);
                 EXPECT_EQ(error.responseCode(), 401);
                 EXPECT_STREQ(error.what(), "Response status code was unacceptable: 401.");
             }
         }},
        {"a report under another key form is no report", {stowDicomJson(409, R"({"0008,1198":{"vr":"SQ","Value":[]}})")}, 1,
         [](const std::exception_ptr& thrown) { EXPECT_THROW(std::rethrow_exception(thrown), BrvHttpClientError); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes one fresh file and uploads it both alone and as a batch. Both paths
        // must decode refusals in the same way.
        for (const QString& path : {writeFile("x")}) {
            for (const bool batch : {false, true}) {
                SCOPED_TRACE(batch ? "batch" : "single file");
                const qsizetype before = sent().size();
                for (const ScriptedReply& reply : c.replies)
                    server.enqueue(reply);
                std::exception_ptr thrown;
                try {
                    upload(path, batch);
                } catch (...) {
                    thrown = std::current_exception();
                }
                ASSERT_TRUE(thrown);
                c.check(thrown);
                // Counts this upload's requests, so retries show as extra requests.
                EXPECT_EQ(sent().size() - before, c.attempts);
            }
        }
    }
    // The 401 case ran for both paths, and the token is still stored.
    EXPECT_EQ(NetworkSettings::token(), stowToken);   // a 401 leaves the token alone
}

TEST_F(BrvStowAPITest, SuccessRepliesOfEveryShape)
{
    const QString file = writeFile("x");
    const struct {
        const char* name;
        ScriptedReply reply;
        // The reply is enqueued twice, once for each path, because each path can shape the same
        // reply differently.
        std::optional<QJsonObject> single;   // none: BrvUnknownError
        std::optional<QJsonObject> batch;    // none: BrvUnknownError
    } cases[] = {
        {"202 listing failed instances is returned unchanged", stowDicomJson(202, reportBody({QStringLiteral("1.2.9")})),
         QJsonDocument::fromJson(reportBody({QStringLiteral("1.2.9")})).object(),
         QJsonDocument::fromJson(reportBody({QStringLiteral("1.2.9")})).object()},
        {"204 without a body", [] {
             ScriptedReply reply;
             reply.status = 204;
             return reply;
         }(),
         std::nullopt, QJsonObject()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(c.reply);
        if (c.single)
            EXPECT_EQ(awaitTask(BrvStowAPI::upload(file, stowDeviceId)), *c.single);
        else
            EXPECT_THROW(awaitTask(BrvStowAPI::upload(file, stowDeviceId)), BrvUnknownError);
        server.enqueue(c.reply);
        EXPECT_EQ(awaitTask(BrvStowAPI::upload(QStringList{file}, stowDeviceId)), *c.batch);
    }
}

TEST_F(BrvStowAPITest, GarbageRepliesGiveTheClientsError)
{
    const QString file = writeFile("x");
    const ScriptedReply html = ScriptedReply::typed(200, "text/html", "<html>gateway page</html>");
    const struct {
        const char* name;
        ScriptedReply reply;
        Kind single;
        Kind batch;
    } cases[] = {
        {"200 without a body", ScriptedReply::json(200, ""), Kind::responseSerializationFailed, Kind::responseSerializationFailed},
        {"200 with a body that is not JSON", stowDicomJson(200, "{\"00081199\": [trunc"), Kind::responseSerializationFailed,
         Kind::responseSerializationFailed},
        // The batch asks for DICOM JSON; the single file asks for nothing and fails on the body.
        {"200 with a web page", html, Kind::responseSerializationFailed, Kind::unacceptableContentType},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool batch : {false, true}) {
            server.enqueue(c.reply);
            try {
                upload(file, batch);
                ADD_FAILURE() << "no error";
            } catch (const BrvHttpClientError& error) {
                EXPECT_EQ(error.kind(), batch ? c.batch : c.single);
                EXPECT_EQ(error.responseCode(), 200);
            }
        }
    }
}

TEST_F(BrvStowAPITest, ASuccessReplyThatIsNoObjectStoresNothing)
{
    const QString file = writeFile("x");
    // Valid JSON that is not an object: the single path throws an unknown error, and the batch
    // throws a decoding error that carries the reply's own status, 200 or 202.
    const struct { const char* name; ScriptedReply reply; } cases[] = {
        {"null", stowDicomJson(200, "null")},
        {"an empty list", stowDicomJson(200, "[]")},
        {"a list of one object", stowDicomJson(200, "[{}]")},
        {"a text", stowDicomJson(202, R"("accepted")")},
        {"a number", stowDicomJson(200, "0")},
        {"a text of another media type", ScriptedReply::json(200, R"("stored")")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(c.reply);
        EXPECT_THROW(awaitTask(BrvStowAPI::upload(file, stowDeviceId)), BrvUnknownError);
        server.enqueue(c.reply);
        if (const auto error = expectThrows<BrvHttpClientError>(BrvStowAPI::upload(QStringList{file}, stowDeviceId))) {
            EXPECT_EQ(error->kind(), Kind::responseSerializationFailed);
            EXPECT_EQ(error->responseCode(), c.reply.status);
        }
    }
}

TEST_F(BrvStowAPITest, DroppedConnectionsAndTimeOutsAreRetriedWithAFreshStream)
{
    const QByteArray content(200000, 'd');
    const QString file = writeFile(content);
    ScriptedReply dropped;
    dropped.fault = ScriptedReply::Fault::closeWithoutReply;
    ScriptedReply stalled;
    stalled.fault = ScriptedReply::Fault::stall;

    // Dropped once, then answered: the upload succeeds and the second attempt carries the whole file.
    server.enqueue(dropped);
    server.enqueue(stowDicomJson(200, "{}"));
    EXPECT_EQ(awaitTask(BrvStowAPI::upload(file, stowDeviceId)), QJsonObject());
    ASSERT_EQ(sent().size(), 2);
    EXPECT_EQ(sent().last().body, content);

    const struct {
        const char* name;
        ScriptedReply reply;
        TransportFailure failure;
    } cases[] = {
        {"dropped every time", dropped, TransportFailure::networkConnectionLost},
        {"silent every time", stalled, TransportFailure::timedOut},
    };
    // A 300 ms request timeout lets the stalled replies time out quickly; TearDown restores the
    // default.
    BrvSessionManager::shared().setTimeouts(300ms, BrvSessionManager::defaultResourceTimeout);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler answers every request the same way, so all attempts fail and the transport
        // failure is what gets reported.
        server.setHandler([&](const RecordedRequest&) { return c.reply; });
        for (const bool batch : {false, true}) {
            const qsizetype before = sent().size();
            try {
                upload(file, batch);
                ADD_FAILURE() << "no error";
            } catch (const BrvHttpClientError& error) {
                EXPECT_EQ(error.kind(), Kind::sessionTaskFailed);
                EXPECT_EQ(error.transportFailure(), c.failure);
            }
            // Four attempts of ours; Qt itself sends a request again once when a connection closes unanswered.
            EXPECT_GE(sent().size() - before, 4);
            EXPECT_LE(sent().size() - before, 8);
        }
    }
    server.setHandler({});
}

TEST_F(BrvStowAPITest, AnUnreadableFileFailsBeforeAnythingIsSent)
{
    // A path that was never written, and a file whose owner may only write to it.
    const QString missing = home.filePath(QStringLiteral("gone.dcm"));
    const QString unreadable = writeFile("secret");
    QFile::setPermissions(unreadable, QFileDevice::WriteOwner);
    const bool permissionsApply = !QFile(unreadable).open(QIODevice::ReadOnly);   // not when running as root

    EXPECT_THROW(awaitTask(BrvStowAPI::upload(missing, stowDeviceId)), BrvFileError);
    const auto error = expectThrows<BrvFileError>(
        BrvStowAPI::upload(QStringList{writeFile("fine"), missing}, stowDeviceId));
    if (error) {
        EXPECT_EQ(error->path(), missing);
        // The error keeps the path in a field of its own and leaves it out of its message.
        EXPECT_FALSE(QString::fromUtf8(error->what()).contains(QStringLiteral("gone")));   // the text names no file
    }
    if (permissionsApply) {
        EXPECT_THROW(awaitTask(BrvStowAPI::upload(unreadable, stowDeviceId)), BrvFileError);
        EXPECT_THROW(awaitTask(BrvStowAPI::upload(QStringList{unreadable}, stowDeviceId)), BrvFileError);
    }
    // An empty batch is refused as an invalid request before anything is read or sent.
    if (const auto error = expectThrows<BrvHttpClientError>(BrvStowAPI::upload(QStringList{}, stowDeviceId))) {
        EXPECT_EQ(error->kind(), Kind::invalidRequest);
    }
    // None of these failures, checked after every upload above, sent a single request.
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(BrvStowAPITest, AFileThatChangesBeforeARetryIsNotSentUnderTheOldDigest)
{
    const QString changing = writeFile(QByteArray(400000, 'a'));
    // The first request is refused with 503, and meanwhile file-1.dcm, the only file of this test,
    // is rewritten. The retry must then fail instead of sending new bytes under the old digest.
    server.setHandler([&](const RecordedRequest&) {
        home.writeFile(QStringLiteral("file-1.dcm"), "rewritten meanwhile");
        return ScriptedReply::json(503, "{}");
    });
    if (const auto error = expectThrows<BrvHttpClientError>(BrvStowAPI::upload(QStringList{changing}, stowDeviceId))) {
        // The upload ends with an error other than the 503's status error, since the retry stops
        // before anything is sent.
        EXPECT_NE(error->kind(), Kind::unacceptableStatusCode);
    }
    server.setHandler({});
    // Only the first, whole and true, request arrived.
    ASSERT_EQ(sent().size(), 1);
    EXPECT_EQ(sent().first().header("X-Content-SHA256"), sha256Hex(sent().first().body));
}

// A body made ready ahead goes under the boundary and digest it was hashed with; a file cut short
// after it was hashed stops the request before any of its bytes go.
TEST_F(BrvStowAPITest, APreparedBodyGoesExactlyAsItWasHashedOrNotAtAll)
{
    const QList<QByteArray> contents{QByteArray("DICM first"), QByteArray(70000, 'y')};
    const struct {
        const char* name;
        bool cutShort;
    } cases[] = {{"unchanged", false}, {"the second file cut short after it was hashed", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList files{writeFile(contents[0]), writeFile(contents[1])};
        // prepareBody reads the files and hashes the framing once. The result fixes the files,
        // their sizes, the boundary and the digest; "DICM first" accounts for the size of 10.
        const BrvStowBody body = BrvStowAPI::prepareBody(files);
        EXPECT_EQ(body.files, files);
        EXPECT_EQ(body.fileSizes, (QList<qint64>{10, 70000}));
        EXPECT_EQ(body.digest.toLatin1(), sha256Hex(framed(contents, body.boundary)));
        if (c.cutShort)
            QFile(files[1]).resize(100);
        const qsizetype before = sent().size();
        if (c.cutShort) {
            if (const auto error = expectThrows<BrvHttpClientError>(BrvStowAPI::uploadPrepared(body, stowDeviceId))) {
                EXPECT_EQ(error->kind(), Kind::invalidRequest);
            }
            EXPECT_EQ(sent().size(), before);
            continue;
        }
        awaitTask(BrvStowAPI::uploadPrepared(body, stowDeviceId));
        ASSERT_EQ(sent().size(), before + 1);
        const RecordedRequest request = sent().last();
        // An unchanged prepared body goes under the boundary and digest it was prepared with, not
        // freshly made ones.
        EXPECT_EQ(request.header("Content-Type"), "multipart/related; type=application/dicom; boundary=" + body.boundary);
        EXPECT_EQ(request.body, framed(contents, body.boundary));
        EXPECT_EQ(request.header("X-Content-SHA256"), body.digest.toLatin1());
    }
    // prepareBody refuses an empty list with a client error and a missing file with a file error,
    // before any upload.
    EXPECT_THROW(BrvStowAPI::prepareBody({}), BrvHttpClientError);
    EXPECT_THROW(BrvStowAPI::prepareBody({home.filePath(QStringLiteral("absent.dcm"))}), BrvFileError);
}

TEST_F(BrvStowAPITest, ProgressArrivesOnTheGuiThreadUpToTheWholeBody)
{
    // Files of 3 MiB and 1 MiB give enough bytes for several progress reports. The single path
    // sends only the first file.
    const QStringList files{writeFile(QByteArray(3 * 1024 * 1024, 'p')), writeFile(QByteArray(1024 * 1024, 'q'))};
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch" : "single file");
        QList<std::pair<qint64, qint64>> updates;
        bool onGuiThread = true;
        const BrvProgressCallback progress = [&](qint64 done, qint64 total) {
            // Records whether every call ran on the application's main thread; a single call
            // elsewhere makes the result false.
            onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
            updates.append({done, total});
        };
        if (batch)
            awaitTask(BrvStowAPI::upload(files, stowDeviceId, progress));
        else
            awaitTask(BrvStowAPI::upload(files.first(), stowDeviceId, progress));
        const qint64 size = sent().last().body.size();
        ASSERT_FALSE(updates.isEmpty());
        EXPECT_TRUE(onGuiThread);
        // The last report must be the whole body size twice, and the done counts must never go
        // down.
        EXPECT_EQ(updates.last(), std::make_pair(size, size));
        for (qsizetype index = 1; index < updates.size(); ++index)
            EXPECT_LE(updates[index - 1].first, updates[index].first);
    }
}

TEST_F(BrvStowAPITest, CancellingStopsTheRequestInFlight)
{
    ScriptedReply stalled;
    stalled.fault = ScriptedReply::Fault::stall;
    server.enqueue(stalled);
    BrvCancellationToken cancellation;
    QObject context;
    // Cancels as soon as the server sees the request, so the stalled reply leaves the request in
    // flight when it is stopped.
    QObject::connect(&server, &ApiTestServer::requestReceived, &context, [&] { cancellation.cancel(); });
    const auto error = expectThrows<BrvHttpClientError>(
        BrvStowAPI::upload(QStringList{writeFile("x")}, stowDeviceId, {}, cancellation));
    if (error) {
        EXPECT_EQ(error->kind(), Kind::explicitlyCancelled);
    }
    // A cancelled upload is not retried: only the one request arrived.
    EXPECT_EQ(sent().size(), 1);
}

TEST_F(BrvStowAPITest, TheBodySentIsTheFilesFramedWhateverTheirSizes)
{
    constexpr qint64 block = BrvStowMultipartBody::readBlockSize;
    // Bytes that differ from one offset to the next, so a block read from the wrong place shows.
    const auto content = [](qint64 size, int seed) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qint64 index = 0; index < size; ++index)
            bytes[index] = static_cast<char>((index * 31 + seed) % 251);
        return bytes;
    };
    const struct {
        const char* name;
        QList<qint64> sizes;
    } cases[] = {
        {"an empty file", {0}},
        {"a small file", {1000}},
        {"exactly one block", {block}},
        {"one byte more than a block", {block + 1}},
        {"many blocks", {3 * block + 17}},
        {"all of them, empty ones between", {1000, 0, block, 0, 3 * block + 17, block + 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<QByteArray> contents;
        QStringList files;
        for (const qint64 size : c.sizes) {
            contents << content(size, static_cast<int>(contents.size()));
            files << writeFile(contents.last());
        }
        const qsizetype before = sent().size();
        awaitTask(BrvStowAPI::upload(files, stowDeviceId));
        ASSERT_EQ(sent().size(), before + 1);
        const RecordedRequest request = sent().last();
        const QByteArray type = request.header("Content-Type").value_or("");
        // The boundary is everything after "boundary=", whose 9 characters are skipped.
        const QByteArray boundary = type.mid(type.indexOf("boundary=") + 9);
        // Compared with == inside EXPECT_TRUE, so a failure does not print bodies several blocks
        // long.
        EXPECT_TRUE(request.body == framed(contents, boundary));
        EXPECT_EQ(request.header("X-Content-SHA256"), sha256Hex(request.body));
    }
}

TEST_F(BrvStowAPITest, AFileThatChangesOrVanishesDuringTheUploadGivesAnErrorOrTheBytesHashedNeverAWrongBody)
{
    constexpr qint64 block = BrvStowMultipartBody::readBlockSize;
    // Six read blocks, so the file can be changed while most of it is still unsent.
    const QByteArray content(6 * block, 'v');
    const struct {
        const char* name;
        bool afterARefusal;   // else while the body is being sent
        std::function<void(const QString&)> change;
        bool fails;           // else the bytes hashed go
    } cases[] = {
        {"cut short while sent", false, [](const QString& path) { QFile(path).resize(2 * block); }, true},
        {"made longer while sent", false, [](const QString& path) { QFile(path).resize(8 * block); }, false},
        {"removed while sent (the open file still reads)", false, [](const QString& path) { QFile::remove(path); },
         false},
        {"removed before the next attempt", true, [](const QString& path) { QFile::remove(path); }, true},
        {"cut short before the next attempt", true, [](const QString& path) { QFile(path).resize(2 * block); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = writeFile(content);   // first, so that the first bytes sent open it
        const QStringList files{file, writeFile("second")};
        const qsizetype before = sent().size();
        bool changed = false;
        BrvProgressCallback progress;
        if (c.afterARefusal) {
            server.setHandler([&](const RecordedRequest&) {
                // std::exchange lets the change run only at the first call, even though the
                // handler or the progress callback is called again later.
                if (!std::exchange(changed, true))
                    c.change(file);
                return ScriptedReply::json(503, "{}");
            });
        } else {
            // The first report of progress comes when the first bytes of the body have gone.
            progress = [&](qint64, qint64) {
                if (!std::exchange(changed, true))
                    c.change(file);
            };
        }
        if (c.fails) {
            if (const auto error = expectThrows<BrvHttpClientError>(BrvStowAPI::upload(files, stowDeviceId, progress))) {
                EXPECT_EQ(error->kind(), Kind::invalidRequest);
                // The underlying text starts with a fixed phrase that names the failure, so
                // callers can tell it apart from other invalid requests.
                EXPECT_TRUE(error->underlying().startsWith(QStringLiteral("A file of the body could not be read: ")))
                    << qPrintable(error->underlying());
            }
        } else {
            awaitTask(BrvStowAPI::upload(files, stowDeviceId, progress));
        }
        server.setHandler({});
        EXPECT_TRUE(changed);
        // Whatever arrived whole is the files as they were hashed, under their digest.
        for (const RecordedRequest& request : sent().mid(before)) {
            const QByteArray type = request.header("Content-Type").value_or("");
            // Every request that arrived holds the six blocks and "second" as they were hashed. A
            // grown file sends no extra bytes, and a removed file that was already open is still
            // read whole.
            EXPECT_TRUE(request.body == framed({content, "second"}, type.mid(type.indexOf("boundary=") + 9)));
            EXPECT_EQ(request.header("X-Content-SHA256"), sha256Hex(request.body));
        }
        // After a refusal exactly one request arrived, the refused first one. A cut made while
        // sending means no request arrived whole, and the cases that succeed arrive once.
        EXPECT_EQ(sent().size() - before, c.afterARefusal ? 1 : c.fails ? 0 : 1);
    }
}
