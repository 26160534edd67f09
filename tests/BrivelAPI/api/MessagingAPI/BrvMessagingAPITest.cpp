/*
 * Drives the messaging client against a scripted local server and checks each call's method,
 * target, headers and body, and how its replies decode. Each test queues replies with
 * server().enqueue, awaits the client's task, then reads back what the server recorded through
 * requests(). Sent messages are checked part by part after partsOf splits the multipart body. The
 * failure tests cover a local file problem, an undecodable reply, an error status and cancellation
 * through a token.
 */
#include "BrivelAPI/api/MessagingAPI/BrvMessagingAPI.h"

#include "BrivelAPI/Common/BrvErrors.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CloudEndpointTest.h"
#include "tests/support/ExpectThrows.h"
#include "tests/support/SharingFixtures.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using Part = MultipartFormParser::Part;

namespace {

// Registered at namespace scope so that gtest, which takes ownership of the environment, sets it
// up before any test here runs; the pointer exists only so the call can be an initializer.
const auto* const brvMessagingAPITestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

// gtest builds a new fixture for every test, so each test gets a fresh client.
class BrvMessagingAPITest : public CloudEndpointTest {
protected:
    BrvMessagingAPI api;
};

} // namespace

TEST_F(BrvMessagingAPITest, ListCountAndReadSendTheirMethodPathAndParameters)
{
    // Replies are queued in the order of the three awaited calls below; each call waits for its
    // answer before the next one starts, so every reply reaches its own call.
    server().enqueue(ScriptedReply::json(200, "{\"count\": 1, \"totalCount\": 1, \"entities\": [" + SharingFixtures::chatMessage + "]}"));
    server().enqueue(ScriptedReply::json(200, R"({"unreadMessageGroupCount": 1, "unreadMessageCount": 4,
        "chatMessageGroupUnreadMessages": [{"id": 9, "unreadMessageCount": 4}]})"));
    // An empty text/plain reply is enough for readMessages, whose result the test only awaits.
    server().enqueue(ScriptedReply::typed(200, "text/plain", ""));

    BrvSearchFilterRequest filter;
    // Only take is set; the other query keys in the expected target come from the filter's
    // defaults.
    filter.take = 20;
    const BrvListResponse<BrvMessageListResponse> page = awaitTask(api.list(7, filter));
    ASSERT_EQ(page.entities.size(), 1);
    EXPECT_EQ(page.entities[0].messageGroupId, 4);
    const BrvUnreadMessageCountResponse counts = awaitTask(api.unreadMessageCount());
    // QList::value yields a default entry instead of failing when the list is empty, so a missing
    // group fails the check rather than crashing the test.
    EXPECT_EQ(counts.chatMessageGroupUnreadMessages.value(0).id, 9);
    awaitTask(api.readMessages(3));

    const QList<RecordedRequest> sent = requests();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].method, "GET");
    // The whole target is compared as one string, so the key order and every default value are
    // fixed here.
    EXPECT_EQ(sent[0].target,
              "/cloud/api/chatmessages/brivelmessage/7?Sorting.fieldName=Id&Sorting.orderBy=ASC&isAnd=false&skip=0&take=20");
    EXPECT_EQ(sent[1].method, "GET");
    EXPECT_EQ(sent[1].target, "/cloud/api/chatmessages/unreadmessagecount");
    EXPECT_EQ(sent[2].method, "PUT");
    EXPECT_EQ(sent[2].target, "/cloud/api/chatmessages/readmessages/3");
    // The PUT carries an empty JSON object with a JSON content type, while the two GETs below send
    // no body.
    EXPECT_EQ(sent[2].body, "{}");
    EXPECT_EQ(sent[2].header("Content-Type"), "application/json");
    for (const RecordedRequest& request : sent) {
        EXPECT_EQ(request.header("Accept"), "application/json");
        // Compared exactly, so the token is sent as it is, with nothing in front of it.
        EXPECT_EQ(request.header("Authorization"), "endpoint-token");
    }
    EXPECT_TRUE(sent[0].body.isEmpty());
    EXPECT_TRUE(sent[1].body.isEmpty());
}

TEST_F(BrvMessagingAPITest, AMessageIsAFormWithItsAttachmentAndKindAtIndexZero)
{
    const QString photo = writeFile(QStringLiteral("x-ray.png"), "\x89PNG bytes");
    // Takes the request by value and returns the changed copy, so each case builds its own
    // request.
    const auto withType = [](BrvCreateMessageRequest request) {
        request.fileType = BrvFileTypeCreateRequest{FileType::caseThubmnail, QStringLiteral("shown name.png")};
        return request;
    };
    // Each case lists the expected form parts in order: the text part comes first and is sent even
    // when empty, the attachment follows under files, and the file kind comes last as FileTypes[0]
    // with its name, even when no file is attached. The non-ASCII letter in the first case is
    // compared byte for byte against the expected body.
    const struct {
        const char* name;
        BrvCreateMessageRequest request;
        QList<QByteArray> names;
        QList<QByteArray> bodies;
    } cases[] = {
        {"text only", BrvCreateMessageRequest(QStringLiteral("Hello ä"), std::nullopt), {"Message"}, {"Hello \xc3\xa4"}},
        {"empty text", BrvCreateMessageRequest(QString(), std::nullopt), {"Message"}, {""}},
        {"kind without a file", withType(BrvCreateMessageRequest(QStringLiteral("m"), std::nullopt)),
         {"Message", "FileTypes[0].FileType", "FileTypes[0].FileName"}, {"m", "CaseThubmnail", "shown name.png"}},
        {"file and kind", withType(BrvCreateMessageRequest(QStringLiteral("m"), photo)),
         {"Message", "files", "FileTypes[0].FileType", "FileTypes[0].FileName"},
         {"m", "\x89PNG bytes", "CaseThubmnail", "shown name.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().enqueue(ScriptedReply::json(200, SharingFixtures::chatMessage));
        qint64 lastSent = -1;
        const BrvMessageListResponse posted =
            awaitTask(api.sendMessage(c.request, 7, [&](qint64 sent, qint64) { lastSent = sent; }));
        EXPECT_EQ(posted.id, 3);
        const RecordedRequest sent = requests().last();
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.target, "/cloud/api/chatmessages/brivelmessage/7");
        EXPECT_EQ(sent.header("Accept"), "application/json");
        // The last reported progress must equal the full body size, so the final byte is reported
        // too.
        EXPECT_EQ(lastSent, sent.body.size());
        const QList<Part> parts = partsOf(sent);
        ASSERT_EQ(parts.size(), c.names.size());
        for (qsizetype n = 0; n < parts.size(); ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(parts.at(n).name, c.names[n]);
            EXPECT_EQ(parts.at(n).body, c.bodies[n]);
            // Only the files part carries a file name; the text and kind parts are plain fields.
            EXPECT_EQ(parts.at(n).fileName.has_value(), c.names[n] == "files");
        }
        if (c.names.contains("files")) {
            // The attachment takes the file's own name on disk, not the shown name from the file
            // kind, and its content type follows from the extension.
            EXPECT_EQ(parts.at(1).fileName, "x-ray.png");
            EXPECT_EQ(parts.at(1).contentType, "image/png");
        }
    }
}

TEST_F(BrvMessagingAPITest, AnAttachmentThatCannotBeSentOrAReplyThatIsNoMessageFails)
{
    // A file without an extension fails before anything is sent, as the empty request list below
    // shows.
    const QString noExtension = writeFile(QStringLiteral("notes"), "x");
    expectThrows<BrvUnknownError>(api.sendMessage(BrvCreateMessageRequest(QStringLiteral("m"), noExtension), 1, {}));
    EXPECT_TRUE(requests().isEmpty());

    // A reply holding only an id cannot be read as a full message, and that failure surfaces as
    // BrvUnknownError.
    server().enqueue(ScriptedReply::json(200, R"({"id": 3})"));
    expectThrows<BrvUnknownError>(api.sendMessage(BrvCreateMessageRequest(QStringLiteral("m"), std::nullopt), 1, {}));
    // A 503 status maps to BrvBadGatewayError.
    server().enqueue(ScriptedReply::json(503, "{}"));
    expectThrows<BrvBadGatewayError>(api.unreadMessageCount());
}

TEST_F(BrvMessagingAPITest, CancellingTheTokenEndsAMessageUploadInFlight)
{
    ScriptedReply stalled = ScriptedReply::json(200, SharingFixtures::chatMessage);
    // The stall fault keeps the server from answering, so only the token can end the call.
    stalled.fault = ScriptedReply::Fault::stall;
    server().enqueue(stalled);
    const BrvCancellationToken token;
    QObject context;
    // The lambda holds a copy of the token, yet the call must still end cancelled, so copies share
    // one cancel state; the context object drops the connection when the test returns.
    QObject::connect(&server(), &ApiTestServer::requestReceived, &context, [token] { token.cancel(); });
    const QString photo = writeFile(QStringLiteral("x-ray.png"), QByteArray(200000, 'p'));
    // The kind is checked only when expectThrows hands back a caught error.
    if (const auto error = expectThrows<BrvHttpClientError>(
            api.sendMessage(BrvCreateMessageRequest(QStringLiteral("m"), photo), 7, {}, token))) {
        EXPECT_EQ(error->kind(), BrvHttpClientError::Kind::explicitlyCancelled);
    }
    // Exactly one request is recorded, so the cancelled upload is not sent a second time.
    EXPECT_EQ(requests().size(), 1);
}
