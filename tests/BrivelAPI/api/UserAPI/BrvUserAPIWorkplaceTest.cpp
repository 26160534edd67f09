// The signed-in user's workplaces: each change is followed by a reload of the user, which becomes
// the signed-in one.
#include "BrivelAPI/api/UserAPI/BrvUserAPI.h"

#include "BrivelAPI/Common/BrivelAPI.h"
#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/Common/NetworkSettings.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CloudTestEnvironment.h"
#include "tests/support/ExpectThrows.h"
#include "tests/support/MultipartFormParser.h"
#include "tests/support/TestHome.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using Part = MultipartFormParser::Part;

namespace {

// Registers the shared cloud server environment; GoogleTest takes ownership of it.
const auto* const brvUserAPIWorkplaceTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

// Builds a user reply with one default workplace (id 7) and puts the given first name into the
// JSON text. The name is not escaped, so it must be plain text to keep the JSON valid.
QByteArray workplaceUserReply(const char* firstName)
{
    return QByteArray(R"({"id": 42, "createdDate": "c", "updatedDate": "u", "emailVerified": true,
        "features": [{"feature": "Cases", "permissions": ["Read"]}], "role": {"id": 1, "name": "r"},
        "status": "Active", "showNotifyPatientsFromDownload": true, "isImportEnabled": true, "isBrivelEnabled": true,
        "workplaces": [{"id": 7, "name": "Clinic", "isDefault": true}], "firstName": ")")
         + firstName + "\"}";
}

const QByteArray workplaceReply = R"({"id": 7, "name": "Clinic", "isDefault": true})";

class BrvUserAPIWorkplaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetworkSettings::setToken(QStringLiteral("token-w"));
        NetworkSettings::setUserId(42);
        // The signed-in user has the first name Earlier, so a test can tell whether a reload
        // replaced it.
        earlier = BrvUser::fromJson(QJsonDocument::fromJson(workplaceUserReply("Earlier")).object());
        BrivelAPI::setLoggedInUser(earlier);
        BrivelAPI::setFeaturePermissions({});
        // With no handler, the replies enqueued by each test answer the requests in order.
        server().setHandler({});
        first = server().requests().size();
    }

    static ApiTestServer& server() { return CloudTestEnvironment::server(); }
    QList<RecordedRequest> requests() const { return server().requests().mid(first); }
    // Lists each request since SetUp as its method and target, so the order of all calls can be
    // checked in one comparison.
    QStringList sent() const
    {
        QStringList made;
        for (const RecordedRequest& request : requests())
            made << QString::fromLatin1(request.method + ' ' + request.target);
        return made;
    }

    // Supplies writeFile, which makes the avatar files that the tests upload.
    TestHome home;
    BrvUser earlier;
    qsizetype first = 0;
};

} // namespace

TEST_F(BrvUserAPIWorkplaceTest, ChangesAreSentThenTheUserIsReloadedAndSignedIn)
{
    BrvUserWorkplace workplace;
    workplace.id = 7;
    workplace.name = QStringLiteral("Clinic");
    workplace.isDefault = true;
    BrvUserWorkplace fresh = workplace;
    // fresh has no id, like a workplace that hasn't been created yet.
    fresh.id.reset();

    // Each change takes two replies in order: one for the change and one for the GET that reloads
    // the user.
    server().enqueue(ScriptedReply::json(200, workplaceReply));
    server().enqueue(ScriptedReply::json(200, workplaceUserReply("Created")));
    const BrvUserWorkplace created = awaitTask(BrvUserAPI::createWorkplace(fresh));
    EXPECT_EQ(created.id, 7);   // the first reply's
    EXPECT_EQ(BrivelAPI::loggedInUser()->firstName, QStringLiteral("Created"));
    // The reload also sets the permissions from the reloaded user's single feature.
    EXPECT_EQ(BrivelAPI::featurePermissions().size(), 1);

    server().enqueue(ScriptedReply::json(200, workplaceReply));
    server().enqueue(ScriptedReply::json(200, workplaceUserReply("Updated")));
    EXPECT_EQ(awaitTask(BrvUserAPI::updateWorkplace(workplace)).name, QStringLiteral("Clinic"));
    EXPECT_EQ(BrivelAPI::loggedInUser()->firstName, QStringLiteral("Updated"));

    server().enqueue(ScriptedReply::json(200, "{}"));
    server().enqueue(ScriptedReply::json(200, workplaceUserReply("Deleted")));
    awaitTask(BrvUserAPI::deleteWorkplace(workplace));

    // Three replies serve two avatar deletions. The HTML reply makes the first deletion throw with
    // no reload. The JSON-typed empty reply lets the second pass, and the last reply serves its
    // reload.
    server().enqueue(ScriptedReply::typed(200, "text/html", "<p>whatever</p>"));
    server().enqueue(ScriptedReply::json(200, ""));
    server().enqueue(ScriptedReply::json(200, workplaceUserReply("Avatar gone")));
    expectThrows<BrvHttpClientError>(BrvUserAPI::deleteWorkplaceAvatar(7));   // a body of another type is refused
    awaitTask(BrvUserAPI::deleteWorkplaceAvatar(7));                            // an empty body passes
    EXPECT_EQ(BrivelAPI::loggedInUser()->firstName, QStringLiteral("Avatar gone"));

    // Nine requests in all: the refused avatar deletion has no reload after it.
    EXPECT_EQ(sent(), (QStringList{"POST /cloud/api/user/42/workplace", "GET /cloud/api/user/42",
                                   "PUT /cloud/api/user/42/workplace/7", "GET /cloud/api/user/42",
                                   "DELETE /cloud/api/user/42/workplace/7", "GET /cloud/api/user/42",
                                   "DELETE /cloud/api/user/42/workplace/7/avatar",
                                   "DELETE /cloud/api/user/42/workplace/7/avatar", "GET /cloud/api/user/42"}));
    const QList<RecordedRequest> made = requests();
    EXPECT_EQ(QJsonDocument::fromJson(made[0].body).object(), fresh.toJson());   // sent as given, without id
    EXPECT_EQ(QJsonDocument::fromJson(made[4].body).object(), workplace.toJson());   // the whole workplace
    // The avatar DELETE sends an empty JSON object.
    EXPECT_EQ(made[6].body, "{}");
}

TEST_F(BrvUserAPIWorkplaceTest, AFailedReloadIsThrownAndKeepsTheSignedInUser)
{
    server().enqueue(ScriptedReply::json(200, workplaceReply));
    // The change succeeds, but the reload gets a 500 without an errorCode, which throws
    // BrvUnknownError.
    server().enqueue(ScriptedReply::json(500, "{}"));
    expectThrows<BrvUnknownError>(BrvUserAPI::createWorkplace(BrvUserWorkplace{}));
    // Because the reload failed, the signed-in user stays the one from SetUp.
    EXPECT_EQ(BrivelAPI::loggedInUser(), earlier);

    // A refused change (a 404 with an errorCode) throws BrvErrorResponse before any reload.
    server().enqueue(ScriptedReply::json(404, R"({"errorCode": 3001})"));
    expectThrows<BrvErrorResponse>(BrvUserAPI::createWorkplace(BrvUserWorkplace{}));
    EXPECT_EQ(requests().size(), 3);   // no reload after a refused change
}

TEST_F(BrvUserAPIWorkplaceTest, WithoutAUserIdOrAWorkplaceIdNothingIsSent)
{
    const BrvUserWorkplace withoutId;
    // User id 42 is stored, so only the missing workplace id makes update and delete fail.
    expectThrows<BrvUnknownError>(BrvUserAPI::updateWorkplace(withoutId));
    expectThrows<BrvUnknownError>(BrvUserAPI::deleteWorkplace(withoutId));
    // Without a stored user id, every workplace call fails, create included, although its
    // workplace has an id.
    NetworkSettings::setUserId(std::nullopt);
    BrvUserWorkplace withId;
    withId.id = 7;
    expectThrows<BrvUnknownError>(BrvUserAPI::createWorkplace(withId));
    expectThrows<BrvUnknownError>(BrvUserAPI::updateWorkplace(withId));
    expectThrows<BrvUnknownError>(BrvUserAPI::deleteWorkplace(withId));
    expectThrows<BrvUnknownError>(BrvUserAPI::deleteWorkplaceAvatar(7));
    expectThrows<BrvUnknownError>(
        BrvUserAPI::updateWorkplaceAvatar(7, home.writeFile(QStringLiteral("photo.png"), "png"), {}));
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(BrvUserAPIWorkplaceTest, TheAvatarIsUploadedAsTheFilePartThenTheUserReloaded)
{
    // A name ending in .png is sent as image/png; a name with no extension is sent as
    // application/octet-stream.
    const struct {
        const char* fileName;
        QByteArray contentType;
    } cases[] = {
        {"photo.png", "image/png"},
        {"photo", "application/octet-stream"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        const qsizetype before = requests().size();
        server().enqueue(ScriptedReply::json(200, "{}"));
        server().enqueue(ScriptedReply::json(200, workplaceUserReply("With avatar")));
        QList<qint64> progress;
        // Records the bytes sent in each progress report, so the test can check that at least one
        // report came.
        awaitTask(BrvUserAPI::updateWorkplaceAvatar(7, home.writeFile(QString::fromLatin1(c.fileName), "picture"),
                                                    [&](qint64 sent, qint64) { progress << sent; }));
        const QList<RecordedRequest> made = requests().mid(before);
        ASSERT_EQ(made.size(), 2);
        EXPECT_EQ(made[0].target, "/cloud/api/user/42/workplace/7/avatar");
        // Splits the multipart body using the request's Content-Type header; nullopt means the
        // body could not be parsed.
        const std::optional<QList<Part>> parts =
            MultipartFormParser::parse(made[0].body, made[0].header("Content-Type").value_or(QByteArray()));
        ASSERT_TRUE(parts);
        ASSERT_EQ(parts->size(), 1);
        EXPECT_EQ(parts->at(0).name, "file");
        EXPECT_EQ(parts->at(0).fileName, QByteArray(c.fileName));
        EXPECT_EQ(parts->at(0).contentType, c.contentType);
        EXPECT_EQ(parts->at(0).body, "picture");
        EXPECT_FALSE(progress.isEmpty());
        EXPECT_EQ(made[1].target, "/cloud/api/user/42");
    }

    // Cancelled: no reload, the signed-in user kept.
    BrivelAPI::setLoggedInUser(earlier);
    // A stalled reply never answers, so the upload waits until it is cancelled.
    ScriptedReply stalled;
    stalled.fault = ScriptedReply::Fault::stall;
    server().enqueue(stalled);
    BrvCancellationToken cancellation;
    QObject context;
    // Cancels as soon as the server receives the request. The local context object limits the
    // connection to this test.
    QObject::connect(&server(), &ApiTestServer::requestReceived, &context, [&] { cancellation.cancel(); });
    const qsizetype before = requests().size();
    if (const auto error = expectThrows<BrvHttpClientError>(BrvUserAPI::updateWorkplaceAvatar(
            7, home.writeFile(QStringLiteral("photo.png"), "png"), {}, cancellation))) {
        // A cancelled upload is reported as a BrvHttpClientError of kind explicitlyCancelled.
        EXPECT_EQ(error->kind(), BrvHttpClientError::Kind::explicitlyCancelled);
    }
    // The upload reached the server once, and no reload followed it.
    EXPECT_EQ(requests().size(), before + 1);
    EXPECT_EQ(BrivelAPI::loggedInUser(), earlier);
}
