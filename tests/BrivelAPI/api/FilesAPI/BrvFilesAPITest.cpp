/*
 * Drives BrvFilesAPI's file download and STL upload against the scripted local server that
 * CloudEndpointTest provides. Each test queues replies with server().enqueue, runs the call to
 * completion with awaitTask, then checks either the recorded requests or the typed error that
 * expectThrows catches. The fixture starts each test with the token endpoint-token, which the
 * Authorization checks expect. On a 401 the two calls differ: download keeps the token, while the
 * STL upload clears it.
 */
#include "BrivelAPI/api/FilesAPI/BrvFilesAPI.h"

#include "BrivelAPI/Common/BrvErrors.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/CloudEndpointTest.h"
#include "tests/support/ExpectThrows.h"


#include <gtest/gtest.h>

using Part = MultipartFormParser::Part;
using Kind = BrvHttpClientError::Kind;

namespace {

// Registered at static initialization so the cloud environment is up before any test of this file
// runs.
const auto* const brvFilesAPITestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

class BrvFilesAPITest : public CloudEndpointTest {
protected:
    BrvFilesAPI api;
};

} // namespace

TEST_F(BrvFilesAPITest, ADownloadSendsOnlyTheTokenAndReturnsTheBodyOfASuccess)
{
    // Each byte depends on its offset, e.g. byte 253 is 0 again and byte 300 is 47, so bytes that
    // are lost or out of place change the content.
    QByteArray large(300000, '\0');
    for (qsizetype at = 0; at < large.size(); ++at)
        large[at] = static_cast<char>(at % 253);
    server().enqueue(ScriptedReply::typed(200, "application/octet-stream", large));
    qint64 received = 0;
    qint64 total = 0;
    // EXPECT_TRUE on the comparison keeps a failure from printing both 300000-byte arrays; the
    // progress callback's last call must report the full size as both done and total.
    EXPECT_TRUE(awaitTask(api.download(QStringLiteral("abc"), [&](qint64 done, qint64 all) {
        received = done;
        total = all;
    })) == large);
    EXPECT_EQ(received, large.size());
    EXPECT_EQ(total, large.size());

    NetworkSettings::setToken(std::nullopt);
    server().enqueue(ScriptedReply::typed(200, "text/html", "<p>any type</p>"));
    // The id is percent-encoded into one path segment: "/" becomes %2F and the space %20. The
    // text/html reply is accepted because download does not check the content type.
    EXPECT_EQ(awaitTask(api.download(QStringLiteral("f/1 x"), {})), "<p>any type</p>");

    const QList<RecordedRequest> sent = requests();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[0].target, "/cloud/api/files/abc/download");
    EXPECT_EQ(sent[0].header("Authorization"), "endpoint-token");
    EXPECT_EQ(sent[1].target, "/cloud/api/files/f%2F1%20x/download");
    EXPECT_EQ(sent[1].header("Authorization"), "");   // sent, empty, without a token
    // Neither download sends an Accept or BundleId header, nor any body.
    for (const RecordedRequest& request : sent) {
        EXPECT_FALSE(request.header("Accept"));
        EXPECT_FALSE(request.header("BundleId"));
        EXPECT_TRUE(request.body.isEmpty());
    }
}

TEST_F(BrvFilesAPITest, ADownloadValidatesTheStatusAndKeepsTheTokenOnA401)
{
    // 204 and 205 count as a success with an empty body, but an empty 200 is a serialization
    // failure; every error status keeps its body on the error.
    const struct {
        const char* name;
        int status;
        QByteArray body;
        std::optional<Kind> fails;   // none: returns the body
    } cases[] = {
        {"204 without a body", 204, "", std::nullopt},
        {"205 without a body", 205, "", std::nullopt},
        {"200 without a body", 200, "", Kind::responseSerializationFailed},
        {"404 with a body", 404, R"({"errorCode": 3000})", Kind::unacceptableStatusCode},
        {"401 with a body", 401, "denied", Kind::unacceptableStatusCode},
        {"503 without a body", 503, "", Kind::unacceptableStatusCode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().enqueue(ScriptedReply::typed(c.status, "application/json", c.body));
        if (!c.fails) {
            EXPECT_TRUE(awaitTask(api.download(QStringLiteral("f1"), {})).isEmpty());
            continue;
        }
        if (const auto error = expectThrows<BrvHttpClientError>(api.download(QStringLiteral("f1"), {}))) {
            EXPECT_EQ(error->kind(), *c.fails);
            EXPECT_EQ(error->responseCode(), c.status);
            // The empty 200 is left out because its body is checked only for error statuses.
            if (c.status != 200) {
                EXPECT_EQ(error->replyBody(), c.body);
            }
        }
    }
    // None of the cases, the 401 included, clears the token.
    EXPECT_EQ(NetworkSettings::token(), QStringLiteral("endpoint-token"));
}

TEST_F(BrvFilesAPITest, AnIdThatIsNoSinglePathSegmentIsRefusedUnsent)
{
    // Each of these ids would not name one path segment, so download refuses it before sending,
    // and the server never sees a request.
    for (const char* id : {".", "..", ""}) {
        SCOPED_TRACE(id);
        if (const auto error = expectThrows<BrvHttpClientError>(api.download(QLatin1String(id), {}))) {
            EXPECT_EQ(error->kind(), Kind::invalidRequest);
        }
    }
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(BrvFilesAPITest, CancellingTheTokenEndsADownloadInFlight)
{
    ScriptedReply stalled = ScriptedReply::typed(200, "application/octet-stream", "never");
    stalled.fault = ScriptedReply::Fault::stall;
    // The stall fault makes the server hold the reply open, so the download is still in flight
    // when it is cancelled.
    server().enqueue(stalled);
    const BrvCancellationToken token;
    QObject context;
    // Cancelling on requestReceived makes cancellation land after the request was sent; the
    // connection dies with context at the end of the test.
    QObject::connect(&server(), &ApiTestServer::requestReceived, &context, [token] { token.cancel(); });
    if (const auto error = expectThrows<BrvHttpClientError>(api.download(QStringLiteral("f1"), {}, token))) {
        EXPECT_EQ(error->kind(), Kind::explicitlyCancelled);
    }
    EXPECT_EQ(requests().size(), 1);
}

TEST_F(BrvFilesAPITest, AnStlModelGoesFirstAndTheContactPartsFollowWhenSet)
{
    const QString model = writeFile(QStringLiteral("jaw.stl"), "solid jaw\nendsolid jaw\n");
    // A nullopt optional leaves its part out, while an empty string is still sent as an empty
    // part; Business always comes before Comment.
    const struct {
        const char* name;
        BrvStlUploadModel form;
        QList<QPair<QByteArray, QByteArray>> texts;
    } cases[] = {
        {"no business and no comment", {QStringLiteral("Ann"), QStringLiteral("a@example.org"), std::nullopt, std::nullopt},
         {{"Name", "Ann"}, {"Email", "a@example.org"}}},
        {"an empty business", {QStringLiteral("Ann"), QStringLiteral("a@example.org"), QString(), std::nullopt},
         {{"Name", "Ann"}, {"Email", "a@example.org"}, {"Business", ""}}},
        {"everything", {QStringLiteral("Ann"), QStringLiteral("a@example.org"), QStringLiteral("Lab"), QStringLiteral("2 copies")},
         {{"Name", "Ann"}, {"Email", "a@example.org"}, {"Business", "Lab"}, {"Comment", "2 copies"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().enqueue(ScriptedReply::json(200, R"({"path": "stl/jaw.stl", "sizeKb": 1})"));
        CapturedOutput output;
        // The third argument must not reach the request body, as checked below.
        awaitTask(api.uploadStl(c.form, model, QStringLiteral("not sent"), {}));
        // Neither the file name nor its contents may show up in the captured output.
        EXPECT_FALSE(output.text().contains(QStringLiteral("jaw")));
        const RecordedRequest sent = requests().last();
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.target, "/cloud/api/files/upload_to_printer");
        EXPECT_EQ(sent.header("Accept"), "application/json");
        EXPECT_EQ(sent.header("Authorization"), "endpoint-token");
        EXPECT_FALSE(sent.body.contains("not sent"));
        const QList<Part> parts = partsOf(sent);
        // One file part, always first, plus one text part per set field; text parts carry no file
        // name.
        ASSERT_EQ(parts.size(), c.texts.size() + 1);
        EXPECT_EQ(parts.first().name, "file");
        EXPECT_EQ(parts.first().fileName, "jaw.stl");
        EXPECT_EQ(parts.first().body, "solid jaw\nendsolid jaw\n");
        for (qsizetype n = 0; n < c.texts.size(); ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(parts.at(n + 1).name, c.texts[n].first);
            EXPECT_EQ(parts.at(n + 1).body, c.texts[n].second);
            EXPECT_FALSE(parts.at(n + 1).fileName);
        }
    }
}

TEST_F(BrvFilesAPITest, AnStlUploadFailsAsEveryEndpointDoes)
{
    const BrvStlUploadModel form{QStringLiteral("Ann"), QStringLiteral("a@example.org"), std::nullopt, std::nullopt};
    // A file without the .stl name is refused with BrvUnknownError before any request is sent.
    expectThrows<BrvUnknownError>(api.uploadStl(form, writeFile(QStringLiteral("model"), "x"), QString(), {}));
    EXPECT_TRUE(requests().isEmpty());

    const QString model = writeFile(QStringLiteral("jaw.stl"), "solid");
    server().enqueue(ScriptedReply::json(401, "{}"));
    expectThrows<BrvHttpError>(api.uploadStl(form, model, QString(), {}));
    // Unlike download, a 401 from the STL upload clears the stored token.
    EXPECT_FALSE(NetworkSettings::token());
    server().enqueue(ScriptedReply::json(200, R"({"path": "p"})"));   // no size
    // A 200 reply without sizeKb cannot be decoded and surfaces as BrvUnknownError.
    expectThrows<BrvUnknownError>(api.uploadStl(form, model, QString(), {}));
}

TEST(BrvStlUploadModelTest, AbsentOptionalsStayOutOfItsJson)
{
    const BrvStlUploadModel form{QStringLiteral("Ann"), QStringLiteral("a@example.org"), QString(), std::nullopt};
    // An empty Business is kept as "" while the absent Comment has no key; fromJson restores the
    // same form, and a missing email throws JsonDecodingError.
    EXPECT_EQ(form.toJson(), (QJsonObject{{"name", "Ann"}, {"email", "a@example.org"}, {"business", ""}}));
    EXPECT_EQ(BrvStlUploadModel::fromJson(form.toJson()), form);
    EXPECT_THROW(BrvStlUploadModel::fromJson({{"name", "Ann"}}), JsonDecodingError);
}
