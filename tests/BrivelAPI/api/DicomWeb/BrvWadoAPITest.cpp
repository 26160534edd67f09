// WADO-RS retrieval against the loopback test server: the requests as sent, the splitting of
// multipart replies, and how each kind of reply ends the call.
#include "BrivelAPI/api/DicomWeb/WADO/BrvWadoAPI.h"

#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/api/DicomWeb/BrvStowResponse.h"
#include "BrivelAPI/api/DicomWeb/WADO/BrvWadoError.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CloudPeerEnvironment.h"
#include "tests/support/ExpectThrows.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>

using Kind = BrvHttpClientError::Kind;
using WadoKind = BrvWadoError::Kind;
using namespace std::chrono_literals;

namespace {

// Runs the loopback test server once for the whole test binary. Google Test owns the environment,
// and the pointer is kept only so the call runs during static initialisation.
const auto* const brvWadoAPITestEnvironment =
    ::testing::AddGlobalTestEnvironment(new CloudPeerEnvironment(CloudPeerEnvironment::Peer::testServer));

const QString deviceId = QStringLiteral("device-9");
const BrvWadoInstanceRequest instance{QStringLiteral("1.2"), QStringLiteral("1.2.3"), QStringLiteral("1.2.3.4")};
const QByteArray failureReport =
    R"({"00081198": {"vr": "SQ", "Value": [{"00081155": {"vr": "UI", "Value": ["1.2.3.4"]},
        "00081197": {"vr": "US", "Value": [272]}, "00091097": {"vr": "LO", "Value": ["gone"]}}]}})";
// A server error body. The reply-kind test expects its errorCode to come back as
// BrvErrorCodes::userNotFound.
const QByteArray errorBody = R"({"errorCode": 3001, "message": "No such study"})";

// A reply with a content type given exactly as written, so boundary parameters can be varied; the
// status defaults to 200.
ScriptedReply multipart(const QByteArray& contentType, const QByteArray& body, int status = 200)
{
    return ScriptedReply::typed(status, contentType, body);
}

// A multipart/related body of the parts with the boundary, each with a Content-Type header.
QByteArray framed(const QList<QByteArray>& parts, const QByteArray& boundary)
{
    QByteArray body;
    for (const QByteArray& part : parts)
        body += "--" + boundary + "\r\nContent-Type: application/dicom\r\n\r\n" + part + "\r\n";
    // With no parts the body is only the closing delimiter, which splits into an empty list.
    return body + "--" + boundary + "--\r\n";
}

// The study retrieval into files, read back: the parts it wrote, or its failure with no file of it
// left behind.
QCoro::Task<QList<QByteArray>> retrievedIntoFolder(QString folder)
{
    // On failure files stays empty, so the folder check below also proves that a failed retrieval
    // leaves no file behind, hidden files included.
    QStringList files;
    std::exception_ptr failure;
    try {
        files = co_await BrvWadoAPI::bulkDownloadToFolder(QStringLiteral("1.2"), std::nullopt, std::nullopt,
                                                          std::nullopt, deviceId, folder);
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs before the rethrow, so the check covers both success and failure.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), files.size());
    if (failure)
        std::rethrow_exception(failure);
    QList<QByteArray> parts;
    for (const QString& path : files) {
        QFile file(path);
        // Written files may be read and written by their owner only; no group or other bits are
        // set.
        EXPECT_EQ(file.permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                          | QFileDevice::WriteUser);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        parts << file.readAll();
    }
    co_return parts;
}

class BrvWadoAPITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server is shared by every test, so each test clears its handler and remembers how
        // many requests came before it.
        server().setHandler({});
        first = server().requests().size();
        NetworkSettings::setToken(QStringLiteral("token-w"));
        BrvRetryPolicy quick = BrvWadoAPI::defaultRetryPolicy();
        // A 10 ms backoff keeps the retry tests quick. The policy is global, so TearDown restores
        // the default for later tests.
        quick.exponentialBackoffScale = 10ms;
        BrvWadoAPI::setRetryPolicy(quick);
    }
    void TearDown() override { BrvWadoAPI::setRetryPolicy(BrvWadoAPI::defaultRetryPolicy()); }

    static ApiTestServer& server() { return CloudPeerEnvironment::server(); }
    // Only the requests made since this test's SetUp.
    QList<RecordedRequest> sent() const { return server().requests().mid(first); }

    qsizetype first = 0;
};

} // namespace

// The instance download runs first with no token, then four study requests follow. Chosen UIDs
// override offset and limit, an empty UID list counts as no choice, and a bare UID asks for the
// whole study.
TEST_F(BrvWadoAPITest, RequestsCarryTheirPathQueryAndOwnHeaders)
{
    NetworkSettings::setToken(std::nullopt);
    server().enqueue(ScriptedReply::typed(200, "application/dicom", "DICM"));
    // A single instance comes back as the raw reply body.
    EXPECT_EQ(awaitTask(BrvWadoAPI::download(instance, deviceId)), QByteArray("DICM"));

    const struct {
        const char* name;
        std::optional<QStringList> sopUIDs;
        std::optional<qint64> offset;
        std::optional<qint64> limit;
        QByteArray target;
    } studies[] = {
        {"chosen instances win over the range", QStringList{"1.2.3", "1.2.4"}, 5, 10, "/cloud/studies/1.2?uids=1.2.3,1.2.4"},
        {"an empty choice is none", QStringList{}, 5, std::nullopt, "/cloud/studies/1.2?offset=5"},
        {"a range", std::nullopt, 20, 10, "/cloud/studies/1.2?offset=20&limit=10"},
        {"the whole study", std::nullopt, std::nullopt, std::nullopt, "/cloud/studies/1.2"},
    };
    for (const auto& c : studies) {
        SCOPED_TRACE(c.name);
        server().enqueue(multipart("multipart/related; boundary=b", framed({"x"}, "b")));
        awaitTask(BrvWadoAPI::bulkDownload(QStringLiteral("1.2"), c.sopUIDs, c.offset, c.limit, deviceId));
    }

    const QList<RecordedRequest> requests = sent();
    // One instance request plus the four study requests.
    ASSERT_EQ(requests.size(), 5);
    EXPECT_EQ(requests[0].target, "/cloud/studies/1.2/series/1.2.3/instances/1.2.3.4");
    EXPECT_EQ(requests[0].header("Accept"), "application/dicom; type=\"application/dicom\"; transfer-syntax=\"*\"");
    for (qsizetype index = 0; index < requests.size(); ++index) {
        SCOPED_TRACE(index);
        const RecordedRequest& request = requests[index];
        EXPECT_EQ(request.method, "GET");
        // The header is sent even without a token, with an empty value.
        EXPECT_EQ(request.header("Authorization"), QByteArray(""));   // present, empty without a token
        EXPECT_EQ(request.header("DeviceId"), "device-9");
        EXPECT_FALSE(request.header("BundleId"));
        EXPECT_TRUE(request.body.isEmpty());
        if (index > 0) {
            // Request index - 1 in the table, since request 0 is the instance download.
            EXPECT_EQ(request.target, studies[index - 1].target);
            EXPECT_EQ(request.header("Accept"), "multipart/related; type=\"application/dicom\"");
        }
    }
}

// A study UID holding slashes and "?" is percent-encoded into a single path segment, so it stays
// under /cloud/studies. An empty, ".." or "." series UID throws invalidRequest and nothing is
// sent, which the unchanged count of one confirms.
TEST_F(BrvWadoAPITest, UidsGoIntoThePathAsOneEncodedSegmentAndUnusableOnesAreNeverSent)
{
    server().enqueue(multipart("multipart/related; boundary=b", framed({}, "b")));
    awaitTask(BrvWadoAPI::bulkDownload(QStringLiteral("1.2/../../api/user?x"), std::nullopt, std::nullopt,
                                       std::nullopt, deviceId));
    ASSERT_EQ(sent().size(), 1);
    EXPECT_EQ(sent()[0].target, "/cloud/studies/1.2%2F..%2F..%2Fapi%2Fuser%3Fx");

    for (const QString& unusable : {QString(), QStringLiteral(".."), QStringLiteral(".")}) {
        SCOPED_TRACE(unusable.toStdString());
        const BrvWadoInstanceRequest bad{QStringLiteral("1.2"), unusable, QStringLiteral("1.2.3.4")};
        if (const auto error = expectThrows<BrvHttpClientError>(BrvWadoAPI::download(bad, deviceId))) {
            EXPECT_EQ(error->kind(), Kind::invalidRequest);
        }
    }
    EXPECT_EQ(sent().size(), 1);
}

// The parameter may come first, be quoted or unquoted, and follow a tab. The name match is
// case-sensitive, so "Boundary" is not found. An empty boundary and one over 70 characters are
// refused, while exactly 70 is accepted.
TEST_F(BrvWadoAPITest, TheBoundaryIsTakenFromItsParameterOnly)
{
    const struct {
        const char* name;
        QByteArray contentType;
        std::optional<QByteArray> boundary;
    } cases[] = {
        {"quoted", R"(multipart/related; type="application/dicom"; boundary="abc")", "abc"},
        {"first, unquoted, no space", "boundary=abc;type=application/dicom", "abc"},
        {"tab before", "multipart/related;\tboundary=abc", "abc"},
        {"capital B", "multipart/related; Boundary=abc", std::nullopt},
        {"none", "multipart/related; type=\"application/dicom\"", std::nullopt},
        {"empty", "multipart/related; boundary=\"\"", std::nullopt},
        {"longer than 70", "multipart/related; boundary=" + QByteArray(71, 'a'), std::nullopt},
        {"70 exactly", "multipart/related; boundary=" + QByteArray(70, 'a'), QByteArray(70, 'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BrvWadoAPI::boundary(c.contentType), c.boundary);
    }
}

// The preamble and epilogue are dropped, part headers are optional, and bytes inside a part are
// kept even when they start like a delimiter; only the full delimiter splits. A part missing its
// blank line, a missing closing delimiter, no delimiter at all, or headers longer than
// maxPartHeaderBytes refuse the whole body as malformedMultipart.
TEST_F(BrvWadoAPITest, MultipartBodiesSplitIntoTheirPartsOrAreRefusedWhole)
{
    const QByteArray crlf = "\r\n";
    const struct {
        const char* name;
        QByteArray body;
        std::optional<QList<QByteArray>> parts;   // none: refused as malformed
    } cases[] = {
        {"one part", "--abc\r\nContent-Type: application/dicom\r\n\r\nX\r\n--abc--\r\n", QList<QByteArray>{"X"}},
        {"preamble and epilogue ignored", "ignored\r\n--abc\r\n\r\nX\r\n--abc--\r\nafter", QList<QByteArray>{"X"}},
        {"a part without headers", "--abc\r\n\r\nX\r\n--abc--", QList<QByteArray>{"X"}},
        {"parts holding framing-like bytes", framed({"a\r\n--ab", "\r\n\r\n", ""}, "abc"),
         QList<QByteArray>{"a\r\n--ab", "\r\n\r\n", ""}},
        {"no part", "--abc--\r\n", QList<QByteArray>{}},
        {"second part without the blank line", "--abc\r\n\r\nX\r\n--abc\r\nContent-Type: a\r\nY\r\n--abc--",
         std::nullopt},
        {"cut short before the closing delimiter", "--abc\r\n\r\nX\r\n--abc\r\n\r\nY", std::nullopt},
        {"no delimiter at all", "just bytes", std::nullopt},
        {"headers past the limit", "--abc\r\nX-Long: " + QByteArray(BrvWadoAPI::maxPartHeaderBytes, 'h')
                                       + "\r\n\r\nX\r\n--abc--",
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.parts) {
            EXPECT_EQ(BrvWadoAPI::splitMultipart(c.body, "abc"), *c.parts);
        } else {
            try {
                BrvWadoAPI::splitMultipart(c.body, "abc");
                ADD_FAILURE() << "a malformed body was split";
            } catch (const BrvWadoError& error) {
                EXPECT_EQ(error.kind(), WadoKind::malformedMultipart);
                EXPECT_EQ(BrvWadoError::domain(), QStringLiteral("WADO"));
                EXPECT_EQ(BrvWadoError::code(), 0);
            }
        }
    }
    QByteArray many;
    // Builds maxParts + 1 empty parts, one more than the limit, so the split must throw.
    for (qsizetype part = 0; part <= BrvWadoAPI::maxParts; ++part)
        many += "--abc\r\n\r\n" + crlf;
    EXPECT_THROW(BrvWadoAPI::splitMultipart(many + "--abc--", "abc"), BrvWadoError);
}

TEST_F(BrvWadoAPITest, PartsShareOneBufferWithoutACopyEachAndBehaveAsCopiesOfTheirOwn)
{
    const QList<QByteArray> contents{"first", "", QByteArray(3 * 1024 * 1024, 'p'), "last"};
    const QByteArray body = framed(contents, "b");
    // Built from a raw pointer so that it owns its own buffer and does not share body's; the last
    // check can then catch any write into body's bytes.
    const QByteArray untouched(body.constData(), body.size());   // a buffer of its own
    // 42 bytes: the CRLF, "--b", a CRLF, the 31-byte header and the blank line. That is the gap
    // from the end of one part to the start of the next.
    const qsizetype between = qstrlen("\r\n--b\r\nContent-Type: application/dicom\r\n\r\n");
    const struct {
        const char* name;
        std::function<QList<QByteArray>()> split;
    } ways[] = {
        {"a body its caller keeps", [&] { return BrvWadoAPI::splitMultipart(body, "b"); }},
        {"a study retrieved",
         [&] {
             server().enqueue(multipart("multipart/related; boundary=b", body));
             return awaitTask(BrvWadoAPI::bulkDownload(QStringLiteral("1.2"), std::nullopt, std::nullopt, std::nullopt,
                                                       deviceId));
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        QList<QByteArray> parts = way.split();
        ASSERT_EQ(parts, contents);
        for (qsizetype index = 0; index < parts.size(); ++index) {
            SCOPED_TRACE(index);
            // Every part reads as terminated, even though the parts lie 42 bytes apart in one
            // buffer.
            EXPECT_EQ(parts[index].constData()[parts[index].size()], '\0');   // terminated, as every QByteArray
            if (index > 0) {
                EXPECT_EQ(parts[index].constData(), parts[index - 1].constData() + parts[index - 1].size() + between);
            }
        }
        // Appending to one part must leave the others and the caller's body unchanged.
        parts[0].append("X");
        parts[1].append("Y");
        EXPECT_EQ(parts, (QList<QByteArray>{"firstX", "Y", contents[2], "last"}));
    }
    EXPECT_EQ(body, untouched);
}

// Each reply is sent twice: once to bulkDownload, which holds the parts in memory, and once to the
// folder download. Both must end the same way. The error depends on the reply: BrvWadoError for
// 204, an empty 200, a boundary named with a capital B, or a body cut short. A 409 with a report
// gives BrvStowResponse, and a JSON error body gives BrvErrorResponse. Other refusals and other
// content types give BrvHttpClientError. Multipart naming a JSON type gives BrvUnknownError,
// unless its body is an error body.
TEST_F(BrvWadoAPITest, EachKindOfStudyReplyEndsTheCallItsWay)
{
    const QByteArray related = "multipart/related; type=\"application/dicom\"; boundary=b";
    ScriptedReply trickled = multipart(related, framed({"first", "second"}, "b"));
    trickled.fault = ScriptedReply::Fault::trickle;
    // The same two-part body, sent slowly in pieces 1 ms apart.
    trickled.trickleInterval = 1ms;
    const struct {
        const char* name;
        ScriptedReply reply;
        std::function<void(QCoro::Task<QList<QByteArray>>)> check;
    } cases[] = {
        {"two instances", multipart(related, framed({"first", "second"}, "b")),
         [](auto task) { EXPECT_EQ(awaitTask(std::move(task)), (QList<QByteArray>{"first", "second"})); }},
        {"two instances arriving a byte at a time", trickled,
         [](auto task) { EXPECT_EQ(awaitTask(std::move(task)), (QList<QByteArray>{"first", "second"})); }},
        {"204", ScriptedReply::typed(204, "application/dicom", ""),
         [](auto task) {
             if (const auto error = expectThrows<BrvWadoError>(std::move(task))) {
                 EXPECT_STREQ(error->what(), "No data in response");
             }
         }},
        {"200 without a body", ScriptedReply::typed(200, related, ""),
         [](auto task) { EXPECT_THROW(awaitTask(std::move(task)), BrvWadoError); }},
        {"a refusal with a failure report", ScriptedReply::dicomJson(409, failureReport),
         [](auto task) {
             if (const auto error = expectThrows<BrvStowResponse>(std::move(task))) {
                 EXPECT_EQ(error->statusCode(), 409);
             }
         }},
        {"a refusal with an error body", ScriptedReply::json(404, errorBody),
         [](auto task) {
             if (const auto error = expectThrows<BrvErrorResponse>(std::move(task))) {
                 EXPECT_EQ(error->errorCode(), BrvErrorCodes::userNotFound);
             }
         }},
        {"a refusal with another body", ScriptedReply::typed(404, "text/plain", "not here"),
         [](auto task) {
             if (const auto error = expectThrows<BrvHttpClientError>(std::move(task))) {
                 EXPECT_EQ(error->responseCode(), 404);
             }
         }},
        {"a reply of another type", ScriptedReply::json(200, "{}"),
         [](auto task) {
             if (const auto error = expectThrows<BrvHttpClientError>(std::move(task))) {
                 EXPECT_EQ(error->kind(), Kind::unacceptableContentType);
             }
         }},
        {"multipart naming a JSON type", multipart("multipart/related; type=\"application/dicom+json\"; boundary=b", "?"),
         [](auto task) { expectThrows<BrvUnknownError>(std::move(task)); }},
        {"multipart naming a JSON type holding an error body",
         multipart("multipart/related; type=\"application/json\"; boundary=b", errorBody),
         [](auto task) { expectThrows<BrvErrorResponse>(std::move(task)); }},
        {"no boundary", multipart("multipart/related; Boundary=b", framed({"x"}, "b")),
         [](auto task) {
             if (const auto error = expectThrows<BrvWadoError>(std::move(task))) {
                 EXPECT_STREQ(error->what(), "Missing boundary header");
             }
         }},
        {"cut short", multipart(related, "--b\r\n\r\nfirst\r\n--b\r\n\r\nsecond"),
         [](auto task) {
             if (const auto error = expectThrows<BrvWadoError>(std::move(task))) {
                 EXPECT_EQ(error->kind(), WadoKind::malformedMultipart);
             }
         }},
    };
    // Held whole, or written to files as it arrives: the same outcome.
    const QTemporaryDir folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().enqueue(c.reply);
        c.check(BrvWadoAPI::bulkDownload(QStringLiteral("1.2"), std::nullopt, std::nullopt, std::nullopt, deviceId));
        SCOPED_TRACE("into files");
        // The folder is emptied and recreated for each case, so retrievedIntoFolder counts only
        // this case's files.
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
        server().enqueue(c.reply);
        c.check(retrievedIntoFolder(folder.path()));
    }
    // Exactly two requests per case: none of these replies is retried.
    EXPECT_EQ(sent().size(), 2 * std::size(cases));   // none of them retried
    // No reply kind here, refusals included, clears the stored token.
    EXPECT_EQ(NetworkSettings::token(), QStringLiteral("token-w"));
}

TEST_F(BrvWadoAPITest, AStudyIntoFilesIsWrittenAsItArrivesAndLeavesNothingWhenItFails)
{
    const QList<QByteArray> instances{QByteArray(5 * 1024 * 1024 + 3, 'a'), "", QByteArray(70000, 'c')};
    const QByteArray related = "multipart/related; type=\"application/dicom\"; boundary=b";
    const QTemporaryDir folder;
    server().enqueue(multipart(related, framed(instances, "b")));
    EXPECT_EQ(awaitTask(retrievedIntoFolder(folder.path())), instances);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{"instance-000001.dcm", "instance-000002.dcm", "instance-000003.dcm"}));

    // Files already there are never written over, and a folder that cannot be written fails the retrieval.
    server().enqueue(multipart(related, framed(instances, "b")));
    if (const auto error = expectThrows<BrvWadoError>(BrvWadoAPI::bulkDownloadToFolder(
            QStringLiteral("1.2"), std::nullopt, std::nullopt, std::nullopt, deviceId, folder.path()))) {
        EXPECT_EQ(error->kind(), WadoKind::writeFailed);
    }
    // The failed second retrieval left the first three files as they were and added none.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 3);
    server().enqueue(multipart(related, framed(instances, "b")));
    if (const auto error = expectThrows<BrvWadoError>(BrvWadoAPI::bulkDownloadToFolder(
            QStringLiteral("1.2"), std::nullopt, std::nullopt, std::nullopt, deviceId, folder.filePath("missing")))) {
        EXPECT_EQ(error->kind(), WadoKind::writeFailed);
    }

    // Sent again after an overloaded reply, then cut off part way each time: no file is left.
    const QTemporaryDir other;
    server().enqueue(ScriptedReply::typed(503, "text/plain", "busy"));
    ScriptedReply cut = multipart(related, framed(instances, "b"));
    cut.fault = ScriptedReply::Fault::closeAfterHeaders;
    // These three cut replies, with the 503 before them, answer the first attempt and three
    // retries. Every attempt fails part way, and the folder must still end up empty.
    for (int attempt = 1; attempt < 4; ++attempt)
        server().enqueue(cut);
    EXPECT_THROW(awaitTask(retrievedIntoFolder(other.path())), BrvError);
    EXPECT_TRUE(QDir(other.path()).isEmpty());
}

// A 204 instance reply gives an empty array, while a study 204 throws. An empty 200 fails with
// responseSerializationFailed. A 404 with an error body gives BrvErrorResponse. A 401 keeps its
// status and does not clear the token. Four replies and four requests, so none was retried.
TEST_F(BrvWadoAPITest, EachKindOfInstanceReplyEndsTheCallItsWay)
{
    server().enqueue(ScriptedReply::typed(204, "application/dicom", ""));
    EXPECT_EQ(awaitTask(BrvWadoAPI::download(instance, deviceId)), QByteArray());

    server().enqueue(ScriptedReply::typed(200, "application/dicom", ""));
    if (const auto error = expectThrows<BrvHttpClientError>(BrvWadoAPI::download(instance, deviceId))) {
        EXPECT_EQ(error->kind(), Kind::responseSerializationFailed);
    }

    server().enqueue(ScriptedReply::json(404, errorBody));
    expectThrows<BrvErrorResponse>(BrvWadoAPI::download(instance, deviceId));

    server().enqueue(ScriptedReply::json(401, "{}"));
    if (const auto error = expectThrows<BrvHttpClientError>(BrvWadoAPI::download(instance, deviceId))) {
        EXPECT_EQ(error->responseCode(), 401);
    }
    EXPECT_EQ(NetworkSettings::token(), QStringLiteral("token-w"));   // not cleared
    EXPECT_EQ(sent().size(), 4);
}

// Three 503 replies and then a success take four requests. Four 500 replies also take four
// requests before the download gives up with that status, so a 500 is retried up to the same three
// times.
TEST_F(BrvWadoAPITest, OverloadedRepliesAreRetriedThreeTimes)
{
    for (int attempt = 0; attempt < 3; ++attempt)
        server().enqueue(ScriptedReply::typed(503, "text/plain", "busy"));
    server().enqueue(multipart("multipart/related; boundary=b", framed({"x"}, "b")));
    EXPECT_EQ(awaitTask(BrvWadoAPI::bulkDownload(QStringLiteral("1.2"), std::nullopt, std::nullopt, std::nullopt,
                                                 deviceId)),
              QList<QByteArray>{"x"});
    EXPECT_EQ(sent().size(), 4);

    for (int attempt = 0; attempt < 4; ++attempt)
        server().enqueue(ScriptedReply::typed(500, "text/plain", "broken"));
    if (const auto error = expectThrows<BrvHttpClientError>(BrvWadoAPI::download(instance, deviceId))) {
        EXPECT_EQ(error->responseCode(), 500);
    }
    EXPECT_EQ(sent().size(), 8);
}

TEST_F(BrvWadoAPITest, ProgressAndCancellation)
{
    const QByteArray body = framed({QByteArray(3 * 1024 * 1024, 'p')}, "b");
    server().enqueue(multipart("multipart/related; boundary=b", body));
    QList<std::pair<qint64, qint64>> reports;
    const QList<QByteArray> parts = awaitTask(BrvWadoAPI::bulkDownload(
        QStringLiteral("1.2"), std::nullopt, std::nullopt, std::nullopt, deviceId,
        [&](qint64 received, qint64 total) { reports.append({received, total}); }));
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts[0].size(), 3 * 1024 * 1024);
    ASSERT_FALSE(reports.isEmpty());
    // The last progress report shows the whole body received, with the total equal to its size.
    EXPECT_EQ(reports.last(), std::make_pair(qint64(body.size()), qint64(body.size())));

    // Cancelled while nothing came: the study retrieval has no data, the instance the client's cancellation.
    ScriptedReply stalled;
    stalled.fault = ScriptedReply::Fault::stall;
    // The receiver for both connections below; it is destroyed at the end of the test, before
    // later tests send requests to the shared server.
    QObject context;
    BrvCancellationToken studyCancellation;
    server().enqueue(stalled);
    // Cancels when the server receives the request, so the stalled reply never sends data.
    auto cancelOnArrival = QObject::connect(&server(), &ApiTestServer::requestReceived, &context,
                                            [&] { studyCancellation.cancel(); });
    if (const auto error = expectThrows<BrvWadoError>(BrvWadoAPI::bulkDownload(
            QStringLiteral("1.2"), std::nullopt, std::nullopt, std::nullopt, deviceId, {}, studyCancellation))) {
        // A cancelled study retrieval ends as noData, not as a client error.
        EXPECT_EQ(error->kind(), WadoKind::noData);
    }
    // Disconnected so the next request does not fire this handler again.
    QObject::disconnect(cancelOnArrival);

    BrvCancellationToken instanceCancellation;
    server().enqueue(stalled);
    QObject::connect(&server(), &ApiTestServer::requestReceived, &context, [&] { instanceCancellation.cancel(); });
    const auto cancelled = expectThrows<BrvHttpClientError>(BrvWadoAPI::download(instance, deviceId, instanceCancellation));
    if (cancelled) {
        EXPECT_EQ(cancelled->kind(), Kind::explicitlyCancelled);
    }
    // One request each for the progress download and the two cancelled calls: cancellation is not
    // retried.
    EXPECT_EQ(sent().size(), 3);
}
