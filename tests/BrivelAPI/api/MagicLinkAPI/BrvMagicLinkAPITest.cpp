/*
 * Checks the magic-link endpoint client against a scripted server through the CloudEndpointTest
 * fixture. A table of calls checks each request's method, target with query, headers and JSON
 * body. Other tests check that decoding calls store the returned user, that calls on the user's
 * own path fail before sending when no user id is stored, how a 401 affects the stored token, and
 * how upload forms order their multipart parts. Each test queues its replies first, then awaits
 * the call, then reads the requests the server recorded.
 */
#include "BrivelAPI/api/MagicLinkAPI/BrvMagicLinkAPI.h"

#include "BrivelAPI/Common/BrivelAPI.h"
#include "BrivelAPI/Common/BrvErrors.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CloudEndpointTest.h"
#include "tests/support/ExpectThrows.h"
#include "tests/support/SharingFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

using Part = MultipartFormParser::Part;
using Kind = BrvHttpClientError::Kind;

namespace {

// Each test binary registers its own global environment so the shared scripted server exists
// before the fixture's SetUp runs.
const auto* const brvMagicLinkAPITestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

// A complete event reply with every key the event record requires, reused by the get and download
// cases so their replies decode.
const QByteArray eventReply = R"({"id": 5, "patientName": "P", "createdDate": "c", "updatedDate": "u",
    "expireDate": "e", "isSharingOwnData": true, "email": "m@example.org", "sizeInKb": 1, "sharedFiles": [],
    "hasBeenRead": false, "sentReceived": "Received", "studies": []})";

class BrvMagicLinkAPITest : public CloudEndpointTest {
protected:
    void SetUp() override
    {
        CloudEndpointTest::SetUp();
        // The logged-in user starts cleared in every test. The 42 in the user's own paths
        // therefore comes from the stored user id, which a later test clears to show the calls
        // then fail.
        BrivelAPI::setLoggedInUser(std::nullopt);
    }

    // A fresh client per test, so no state carries over between tests.
    BrvMagicLinkAPI api;
};

} // namespace

TEST_F(BrvMagicLinkAPITest, EachCallSendsItsMethodPathQueryAndBody)
{
    // One page with a single entry but a totalCount of 9, so the list case can check the entity
    // count and the group case the total.
    const QByteArray page = "{\"count\": 1, \"totalCount\": 9, \"entities\": [" + SharingFixtures::sharedStudyListEntry
                            + "]}";
    // Traced through the expected target below, these arguments give take=10, skip=20, isAnd=true
    // and archived=false. With no sort request, the sort falls back to Sorting by Id ASC, and the
    // sorting option Unread is sent as "Unread".
    const BrvBrivelLinkMessagesFilterRequest groups(10, 20, {}, std::nullopt, true, false, std::nullopt,
                                                    BrvChatMessageGroupSorting::unread);
    // One row per call: the reply the server gives, then the method and target it must receive. An
    // empty body of "{}" means an empty JSON object is sent. The path segment "F/1?" must reach
    // the server percent-encoded as F%2F1%3F so the slash does not split the path.
    const struct {
        const char* name;
        std::function<QCoro::Task<>(BrvMagicLinkAPI&)> call;
        QByteArray reply;
        QByteArray method;
        QByteArray target;
        std::optional<QByteArray> body;   // none: no body at all
    } cases[] = {
        {"generate", [](BrvMagicLinkAPI& a) -> QCoro::Task<> { co_await a.generate(QStringLiteral("jane")); },
         SharingFixtures::user, "POST", "/cloud/api/magiclink/42/generate", R"({"magicLink":"jane"})"},
        {"validate with an empty link",
         [](BrvMagicLinkAPI& a) -> QCoro::Task<> { EXPECT_TRUE(co_await a.validate(QString())); },
         R"({"value": true})", "POST", "/cloud/api/magiclink/42/validate", R"({"magicLink":""})"},
        {"notifications off", [](BrvMagicLinkAPI& a) -> QCoro::Task<> { co_await a.notifications(false); },
         SharingFixtures::user, "POST", "/cloud/api/magiclink/42/notifications", R"({"isEnabled":false})"},
        {"list", [](BrvMagicLinkAPI& a) -> QCoro::Task<> {
             // A default search filter yields skip=0 and take=1000 with the Id ASC sort and
             // isAnd=false, as the expected target spells out.
             EXPECT_EQ((co_await a.list(BrvSearchFilterRequest())).entities.size(), 1);
         }, page, "GET", "/cloud/api/magiclink/list?Sorting.fieldName=Id&Sorting.orderBy=ASC&isAnd=false&skip=0&take=1000",
         std::nullopt},
        {"group messages", [groups](BrvMagicLinkAPI& a) -> QCoro::Task<> {
             EXPECT_EQ((co_await a.groupMessagesList(groups)).totalCount, 9);
         }, page, "GET",
         "/cloud/api/magiclink/list?Sorting.fieldName=Id&Sorting.orderBy=ASC&archived=false&isAnd=true&skip=20"
         "&sorting=Unread&take=10", std::nullopt},
        {"get", [](BrvMagicLinkAPI& a) -> QCoro::Task<> { EXPECT_EQ((co_await a.get(5)).id, 5); }, eventReply,
         "GET", "/cloud/api/magiclink/5", std::nullopt},
        {"download", [](BrvMagicLinkAPI& a) -> QCoro::Task<> { co_await a.download(5); }, eventReply, "POST",
         "/cloud/api/magiclink/5/download", "{}"},
        {"delete all data", [](BrvMagicLinkAPI& a) -> QCoro::Task<> { co_await a.deleteData(); }, "", "DELETE",
         "/cloud/api/magiclink", "{}"},
        {"delete one", [](BrvMagicLinkAPI& a) -> QCoro::Task<> { co_await a.deleteMagicLink(-3); }, "not json",
         "DELETE", "/cloud/api/magiclink/-3", "{}"},
        {"unread count", [](BrvMagicLinkAPI& a) -> QCoro::Task<> { EXPECT_EQ(co_await a.unreadMessageCount(), 7); },
         R"({"unreadMessageCount": 7})", "GET", "/cloud/api/magiclink/42/unreadmessagecount", std::nullopt},
        {"read", [](BrvMagicLinkAPI& a) -> QCoro::Task<> { EXPECT_EQ(co_await a.read(5), 2); },
         R"({"unreadMessageCount": 2})", "POST", "/cloud/api/magiclink/5/read", "{}"},
        {"auto-download list", [](BrvMagicLinkAPI& a) -> QCoro::Task<> {
             // The device id goes into the query percent-encoded, so the space becomes %20 and the
             // ampersand %26 instead of starting a new query key.
             EXPECT_EQ((co_await a.getAutoDownloadFiles(QStringLiteral("D 1&x"))).deviceId, QStringLiteral("D1"));
         }, R"({"deviceInfo": [], "deviceId": "D1"})", "GET", "/cloud/api/magiclink/auto-download?deviceId=D%201%26x",
         std::nullopt},
        {"downloaded, with an id from a reply that holds a slash",
         [](BrvMagicLinkAPI& a) -> QCoro::Task<> { co_await a.downloadedFile(QStringLiteral("D1"), QStringLiteral("F/1?")); },
         "", "PUT", "/cloud/api/magiclink/F%2F1%3F/downloaded?deviceId=D1", std::nullopt},
        {"archive", [](BrvMagicLinkAPI& a) -> QCoro::Task<> { co_await a.archieveMagicLink(true, 9); }, "{}", "POST",
         "/cloud/api/magiclink/9/archive?archived=true", std::nullopt},
    };
    // Each row runs in the same test, so the checks compare against the count recorded just before
    // the call rather than against an empty log.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty reply text is served as empty text/plain rather than JSON. The delete cases,
        // and "not json" for deleting one, show those calls succeed without decoding the reply.
        server().enqueue(c.reply.isEmpty() ? ScriptedReply::typed(200, "text/plain", "")
                                           : ScriptedReply::json(200, c.reply));
        const qsizetype before = requests().size();
        awaitTask(c.call(api));
        // Exactly one request per call; a retry or a second request would fail here.
        ASSERT_EQ(requests().size(), before + 1);
        const RecordedRequest sent = requests().last();
        EXPECT_EQ(sent.method, c.method);
        EXPECT_EQ(sent.target, c.target);
        EXPECT_EQ(sent.header("Accept"), "application/json");
        EXPECT_EQ(sent.header("Authorization"), "endpoint-token");
        if (c.body) {
            // Parsing both sides compares JSON values, so key order and whitespace in the body
            // don't matter.
            EXPECT_EQ(QJsonDocument::fromJson(sent.body), QJsonDocument::fromJson(*c.body));
            EXPECT_EQ(sent.header("Content-Type"), "application/json");
        } else {
            EXPECT_TRUE(sent.body.isEmpty()) << sent.body.toStdString();
            // The header lookup yields nothing when the header is absent, so a bodiless request
            // must also carry no Content-Type.
            EXPECT_FALSE(sent.header("Content-Type"));
        }
    }
}

TEST_F(BrvMagicLinkAPITest, GenerateAndNotificationsStoreTheUserOnlyWhenItDecodes)
{
    // Feature permissions are set first to show that storing the decoded user leaves them
    // untouched.
    const QList<BrvFeature> permissions{BrvFeature{BrvFeatureType::profile, {}}};
    BrivelAPI::setFeaturePermissions(permissions);
    server().enqueue(ScriptedReply::json(200, SharingFixtures::user));   // a user without features
    // notifications returns the decoded user, whose magicLink in the fixture is "jane", and also
    // stores it as the logged-in user with id 42.
    EXPECT_EQ(awaitTask(api.notifications(true)).magicLink, QStringLiteral("jane"));
    ASSERT_TRUE(BrivelAPI::loggedInUser());
    EXPECT_EQ(BrivelAPI::loggedInUser()->id, 42);
    EXPECT_EQ(BrivelAPI::featurePermissions(), permissions);   // nothing else of the facade changes
    // Permissions are global, so they are cleared before the second half.
    BrivelAPI::setFeaturePermissions({});

    BrivelAPI::setLoggedInUser(std::nullopt);
    // A reply holding only an id fails to decode as a user.
    server().enqueue(ScriptedReply::json(200, R"({"id": 43})"));
    EXPECT_THROW(awaitTask(api.generate(QStringLiteral("x"))), BrvUnknownError);
    // When decoding fails, the call throws and stores no user.
    EXPECT_FALSE(BrivelAPI::loggedInUser());
}

TEST_F(BrvMagicLinkAPITest, CallsOnTheUsersOwnPathSendNothingWithoutAStoredUserId)
{
    // Without a stored user id, the four calls on the user's own path must throw BrvUnknownError.
    NetworkSettings::setUserId(std::nullopt);
    expectThrows<BrvUnknownError>(api.generate(QStringLiteral("x")));
    expectThrows<BrvUnknownError>(api.validate(QStringLiteral("x")));
    expectThrows<BrvUnknownError>(api.notifications(true));
    expectThrows<BrvUnknownError>(api.unreadMessageCount());
    // No request reached the server, so the missing id is caught before anything is sent.
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(BrvMagicLinkAPITest, DeletesPassRefusalsOnUnmappedAndKeepTheToken)
{
    // A 401 on a delete is reported as an unacceptable status code with the status kept, not
    // mapped to an HTTP error.
    server().enqueue(ScriptedReply::json(401, R"({"errorCode": 1000, "message": "no"})"));
    // expectThrows yields the caught error only when the right type was thrown, so the member
    // checks run only then.
    if (const auto error = expectThrows<BrvHttpClientError>(api.deleteMagicLink(1))) {
        EXPECT_EQ(error->kind(), Kind::unacceptableStatusCode);
        EXPECT_EQ(error->responseCode(), 401);
    }
    // The refusal on the delete leaves the stored token in place.
    EXPECT_EQ(NetworkSettings::token(), QStringLiteral("endpoint-token"));

    // The decoding calls map failures, and a 401 there clears the token.
    server().enqueue(ScriptedReply::json(401, "{}"));
    // Unlike the delete, get maps the 401 to BrvHttpError.
    EXPECT_THROW(awaitTask(api.get(1)), BrvHttpError);
    EXPECT_FALSE(NetworkSettings::token());
}

TEST_F(BrvMagicLinkAPITest, UploadFormsSendTheirPartsInOrderAndLeaveOutEmptyOptionalTexts)
{
    // The file is written into the fixture's home so its bytes and name can be checked in the file
    // part.
    const QString file = writeFile(QStringLiteral("scan.pdf"), "%PDF-1.4 bytes");
    // The expected content type comes from BrvMultipartFormData::mimeType for the same path rather
    // than a fixed string.
    const QByteArray pdfType = BrvMultipartFormData::mimeType(file).toUtf8();
    struct Case {
        const char* name;
        std::function<QCoro::Task<>(BrvMagicLinkAPI&)> call;
        QByteArray target;
        // Each case lists only the text parts; the single file part is checked separately after
        // them.
        QList<QPair<QByteArray, QByteArray>> texts;   // the text parts before "Files"
    };
    // Every text is set here, and the expected parts show their order: MagicLink, Email,
    // PhoneNumber, PatientName, Message, NumberOfFiles, LanguageCode. The fifth text, "unsent",
    // appears in no part.
    const BrvMagicLinkUploadRequest full(QStringLiteral("me@example.org"), QStringLiteral("jane"),
                                         QStringLiteral("+41 1"), QStringLiteral("Doe^J"), QStringLiteral("unsent"),
                                         file, QStringLiteral("Hi ü"), 3);
    // An empty email is still sent as an empty part, but the empty phone number and the absent
    // patient name and message are left out. The count of 0 is sent as "0".
    const BrvMagicLinkUploadRequest sparse(QStringLiteral(""), QStringLiteral("jane"), QStringLiteral(""),
                                           std::nullopt, QStringLiteral("never sent"), file, std::nullopt, 0);
    // The e-mail form leads with RecipientEmail. Its absent and empty texts are left out, so only
    // Message "c" and a count of 1 follow the two addresses.
    const BrvEmailUploadRequest byEmail(QStringLiteral("me@example.org"), QStringLiteral("you@example.org"),
                                        std::nullopt, QStringLiteral(""), std::nullopt, file, QStringLiteral("c"), 1);
    const QList<Case> cases{
        {"to a link, every text set",
         [full](BrvMagicLinkAPI& a) -> QCoro::Task<> { co_await a.upload(full, {}); }, "/cloud/api/magiclink/upload-auth",
         {{"MagicLink", "jane"}, {"Email", "me@example.org"}, {"PhoneNumber", "+41 1"}, {"PatientName", "Doe^J"},
          {"Message", "Hi \xc3\xbc"}, {"NumberOfFiles", "3"}, {"LanguageCode", "en"}}},
        {"to a link, empty and absent texts",
         [sparse](BrvMagicLinkAPI& a) -> QCoro::Task<> { co_await a.upload(sparse, {}); },
         "/cloud/api/magiclink/upload-auth",
         {{"MagicLink", "jane"}, {"Email", ""}, {"NumberOfFiles", "0"}, {"LanguageCode", "en"}}},
        {"by e-mail", [byEmail](BrvMagicLinkAPI& a) -> QCoro::Task<> { co_await a.uploadViaEmail(byEmail, {}); },
         "/cloud/api/magiclink/upload-email-auth",
         {{"RecipientEmail", "you@example.org"}, {"Email", "me@example.org"}, {"Message", "c"}, {"NumberOfFiles", "1"},
          {"LanguageCode", "en"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server().enqueue(ScriptedReply::json(200, "{}"));
        awaitTask(c.call(api));
        const RecordedRequest sent = requests().last();
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.target, c.target);
        EXPECT_EQ(sent.header("Authorization"), "endpoint-token");
        const QList<Part> parts = partsOf(sent);
        // The text parts plus exactly one file part; any extra or dropped text changes the count.
        ASSERT_EQ(parts.size(), c.texts.size() + 1);
        for (qsizetype n = 0; n < c.texts.size(); ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(parts[n].name, c.texts[n].first);
            EXPECT_EQ(parts[n].body, c.texts[n].second);
            // Text parts carry neither a file name nor a content type, which is what sets them
            // apart from the file part.
            EXPECT_FALSE(parts[n].fileName);
            EXPECT_FALSE(parts[n].contentType);
        }
        // The file part comes last, named "Files", with the file's base name, its mime type and
        // its raw bytes.
        EXPECT_EQ(parts.last().name, "Files");
        EXPECT_EQ(parts.last().fileName, "scan.pdf");
        EXPECT_EQ(parts.last().contentType, pdfType);
        EXPECT_EQ(parts.last().body, "%PDF-1.4 bytes");
    }
}

TEST_F(BrvMagicLinkAPITest, AnUploadWhoseFileCannotBeSentSendsNothing)
{
    // A file without an extension, and a path that does not exist, are both refused.
    const QString noExtension = writeFile(QStringLiteral("scan"), "x");
    for (const QString& path : {noExtension, home.filePath(QStringLiteral("missing.pdf"))}) {
        SCOPED_TRACE(path.toStdString());
        const BrvMagicLinkUploadRequest request(QStringLiteral("m"), QStringLiteral("l"), std::nullopt, std::nullopt,
                                                std::nullopt, path, std::nullopt, 1);
        // Both paths must throw BrvUnknownError from the upload itself.
        expectThrows<BrvUnknownError>(api.upload(request, {}));
    }
    // Neither refused upload sent a request, so the file is checked before anything goes out.
    EXPECT_TRUE(requests().isEmpty());
}
