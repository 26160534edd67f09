/*
 * Exercises BrvUserAPI's calls for the signed-in user against the shared test server. The fixture
 * stores token-1 and user id 42 and signs nobody in. Its handler answers each request from the
 * replies table by exact target, and any other target gets a 404. Each test fills replies, runs a
 * call with awaitTask, and then inspects two things: the requests recorded since SetUp, and the
 * state kept by BrivelAPI and NetworkSettings. The tests cover paths, methods and bodies, failure
 * before sending when the user id is missing, and how reading, updating and deleting the user
 * change the signed-in user, the permissions and the token.
 */
#include "BrivelAPI/api/UserAPI/BrvUserAPI.h"

#include "BrivelAPI/Common/BrivelAPI.h"
#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/Common/NetworkSettings.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CloudTestEnvironment.h"
#include "tests/support/ExpectThrows.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Registers the shared cloud server environment; GoogleTest takes ownership of it.
const auto* const brvUserAPITestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

// A user reply with two features: Read on BrivelCloud and Update on Users. It is decoded for the
// update requests and drives the permission checks.
const QByteArray userReply = R"({
    "id": 42, "email": "jane@example.org", "createdDate": "c", "updatedDate": "u", "emailVerified": true,
    "features": [{"feature": "BrivelCloud", "permissions": ["Read"]}, {"feature": "Users", "permissions": ["Update"]}],
    "role": {"id": 1, "name": "r"}, "status": "Active", "showNotifyPatientsFromDownload": true,
    "isImportEnabled": true, "isBrivelEnabled": true, "workplaces": [], "firstName": "Jane"
})";
// One settings reply serves both the settings read and the marketing e-mail update.
const QByteArray settingsReply = R"({"isImportEnabled": true, "showNotifyPatientsFromDownload": false,
    "isMarketingEmailEnabled": true, "isMarketingPushEnabled": false, "hasGivenConsent": true})";

// Parses the bytes into a JSON object and decodes a BrvUser from it.
BrvUser decodedUser(const QByteArray& json)
{
    return BrvUser::fromJson(QJsonDocument::fromJson(json).object());
}

// Runs a call to its end, whatever it returns.
template <typename T>
void run(QCoro::Task<T> task)
{
    // An exception from the task passes through run, and the EXPECT_THROW checks below rely on
    // that.
    awaitTask(std::move(task));
}

class BrvUserAPITest : public ::testing::Test {
protected:
    // User id 42 makes the paths read /cloud/api/user/42. Clearing the signed-in user and the
    // permissions removes what another test left behind.
    void SetUp() override
    {
        NetworkSettings::setToken(QStringLiteral("token-1"));
        NetworkSettings::setUserId(42);
        BrivelAPI::setLoggedInUser(std::nullopt);
        BrivelAPI::setFeaturePermissions({});
        // The handler looks up replies when the request arrives, so tests may fill the table after
        // SetUp. An unknown target gets a 404 with an empty object.
        CloudTestEnvironment::server().setHandler([this](const RecordedRequest& request) {
            return replies.value(request.target, ScriptedReply::json(404, "{}"));
        });
        first = CloudTestEnvironment::server().requests().size();
    }
    // The handler captures this, so it is removed before the fixture is destroyed.
    void TearDown() override { CloudTestEnvironment::server().setHandler({}); }

    QList<RecordedRequest> requests() const { return CloudTestEnvironment::server().requests().mid(first); }

    // Keys must match the target exactly, case included. For example,
    // /cloud/api/User/TokenExpiration is distinct from the lower-case /cloud/api/user/... paths.
    QHash<QByteArray, ScriptedReply> replies;
    qsizetype first = 0;
};

} // namespace

TEST_F(BrvUserAPITest, WithoutAStoredUserIdTheUserCallsFailBeforeSending)
{
    // Only the user id is cleared and the token stays, so each failure comes from the missing id.
    NetworkSettings::setUserId(std::nullopt);
    const BrvUpdateUserRequest update(decodedUser(userReply));
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"getUser", [] { run(BrvUserAPI::getUser()); }},
        {"getUserSettings", [] { run(BrvUserAPI::getUserSettings()); }},
        {"updateUser", [&] { run(BrvUserAPI::updateUser(update)); }},
        {"changePassword",
         [] {
             run(BrvUserAPI::changePassword({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("b")}));
         }},
        {"IsImportAllowed", [] { run(BrvUserAPI::IsImportAllowed()); }},
        {"IsPatientNotificationsEnabled", [] { run(BrvUserAPI::IsPatientNotificationsEnabled()); }},
        {"updateMarketingEmail", [] { run(BrvUserAPI::updateMarketingEmail(true)); }},
        {"brivelLinkStorageLimit", [] { run(BrvUserAPI::brivelLinkStorageLimit()); }},
        {"brivelCloudStorageLimit", [] { run(BrvUserAPI::brivelCloudStorageLimit()); }},
        {"unreadNotificationsCount", [] { run(BrvUserAPI::unreadNotificationsCount()); }},
        {"unreadCount", [] { run(BrvUserAPI::unreadCount()); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        // Every call that needs the user id throws BrvUnknownError.
        EXPECT_THROW(call(), BrvUnknownError);
    }
    // None of the calls reached the server.
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(BrvUserAPITest, EachCallUsesItsExactPathMethodAndBody)
{
    // Every case's target gets a 200 here, so a wrong path would fall back to 404 and fail its
    // case. The unread-notifications count is answered with the bare JSON number 3.
    replies = {
        {"/cloud/api/user/42", ScriptedReply::json(200, userReply)},
        {"/cloud/api/user/42/settings", ScriptedReply::json(200, settingsReply)},
        {"/cloud/api/users/42/change-password", ScriptedReply::json(200, "{}")},
        {"/cloud/api/User/TokenExpiration", ScriptedReply::json(200, R"({"expirationDate":"not a date"})")},
        {"/cloud/api/user/42/isimportallowed", ScriptedReply::json(200, R"({"isImportAllowed":true})")},
        {"/cloud/api/user/42/ispatientnotificationenabled", ScriptedReply::json(200, R"({"value":false})")},
        {"/cloud/api/user/42/marketing_email", ScriptedReply::json(200, settingsReply)},
        {"/cloud/api/user/42/brivellink/storage",
         ScriptedReply::json(200, R"({"allowanceInKb":10,"usedMagicLinkDataInKb":2.5})")},
        {"/cloud/api/user/42/brivelcloud/storage",
         ScriptedReply::json(200, R"({"allowanceInKb":1048576,"usedBrivelCloudDataInKb":512})")},
        {"/cloud/api/user/42/unread-notifications-count", ScriptedReply::json(200, "3")},
        {"/cloud/api/user/42/unreadcount",
         ScriptedReply::json(
             200, R"({"unreadNotificationsCount":1,"unreadSharedStudiesCount":2,"unreadMessageGroupCount":3})")},
    };
    // The update body holds only Email and FirstName, because userReply has no other profile field
    // and fields without a value aren't written.
    const BrvUser user = decodedUser(userReply);
    const struct {
        const char* name;
        std::function<void()> call;
        QByteArray method;
        QByteArray target;
        QByteArray body;
    } cases[] = {
        {"getUser", [] { EXPECT_EQ(awaitTask(BrvUserAPI::getUser()).id, 42); }, "GET", "/cloud/api/user/42", ""},
        {"getUserSettings", [] { EXPECT_TRUE(awaitTask(BrvUserAPI::getUserSettings()).hasGivenConsent); }, "GET",
         "/cloud/api/user/42/settings", ""},
        {"updateUser", [&] { run(BrvUserAPI::updateUser(BrvUpdateUserRequest(user))); }, "PUT", "/cloud/api/user/42",
         R"({"Email":"jane@example.org","FirstName":"Jane"})"},
        {"changePassword",
         [] {
             // Sent with camelCase keys, unlike the capitalised update request: old, new and other
             // become currentPassword, newPassword and confirmNewPassword.
             run(BrvUserAPI::changePassword({QStringLiteral("old"), QStringLiteral("new"), QStringLiteral("other")}));
         },
         "POST", "/cloud/api/users/42/change-password",
         R"({"confirmNewPassword":"other","currentPassword":"old","newPassword":"new"})"},
        {"tokenExpiration",
         [] { EXPECT_EQ(awaitTask(BrvUserAPI::tokenExpiration()).expirationDate, QStringLiteral("not a date")); },
         "GET", "/cloud/api/User/TokenExpiration", ""},
        {"IsImportAllowed", [] { EXPECT_TRUE(awaitTask(BrvUserAPI::IsImportAllowed())); }, "GET",
         "/cloud/api/user/42/isimportallowed", ""},
        {"IsPatientNotificationsEnabled", [] { EXPECT_FALSE(awaitTask(BrvUserAPI::IsPatientNotificationsEnabled())); },
         "GET", "/cloud/api/user/42/ispatientnotificationenabled", ""},
        {"updateMarketingEmail", [] { run(BrvUserAPI::updateMarketingEmail(false)); }, "POST",
         "/cloud/api/user/42/marketing_email", R"({"value":false})"},
        {"brivelLinkStorageLimit",
         [] { EXPECT_EQ(awaitTask(BrvUserAPI::brivelLinkStorageLimit()).usedMagicLinkDataInKb, 2.5f); }, "GET",
         "/cloud/api/user/42/brivellink/storage", ""},
        {"brivelCloudStorageLimit",
         [] { EXPECT_EQ(awaitTask(BrvUserAPI::brivelCloudStorageLimit()).allowanceInKb, 1048576.0f); }, "GET",
         "/cloud/api/user/42/brivelcloud/storage", ""},
        {"unreadNotificationsCount", [] { EXPECT_EQ(awaitTask(BrvUserAPI::unreadNotificationsCount()), 3); }, "GET",
         "/cloud/api/user/42/unread-notifications-count", ""},
        {"unreadCount",
         [] {
             // Three counts in the reply map, in order, to the three members of
             // BrvUnreadCountResponse.
             EXPECT_EQ(awaitTask(BrvUserAPI::unreadCount()), (BrvUnreadCountResponse{1, 2, 3}));
         },
         "GET", "/cloud/api/user/42/unreadcount", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = requests().size();
        c.call();
        // Each call sends exactly one request.
        ASSERT_EQ(requests().size(), before + 1);
        const RecordedRequest sent = requests().last();
        EXPECT_EQ(sent.method, c.method);
        EXPECT_EQ(sent.target, c.target);   // no query string either
        EXPECT_EQ(sent.header("Accept"), "application/json");
        EXPECT_EQ(sent.header("Authorization"), "token-1");
        // GET carries no body. Other bodies are compared as parsed JSON, and the raw text is
        // printed on a mismatch.
        if (c.method == "GET")
            EXPECT_TRUE(sent.body.isEmpty());
        else
            EXPECT_EQ(QJsonDocument::fromJson(sent.body), QJsonDocument::fromJson(c.body)) << sent.body.toStdString();
    }
}

TEST_F(BrvUserAPITest, TokenExpirationNeedsNeitherUserIdNorToken)
{
    // With neither id nor token stored, the call still goes out, since its path holds no user id.
    NetworkSettings::setUserId(std::nullopt);
    NetworkSettings::setToken(std::nullopt);
    replies.insert("/cloud/api/User/TokenExpiration", ScriptedReply::json(200, R"({"expirationDate":"2024-05-01"})"));
    EXPECT_EQ(awaitTask(BrvUserAPI::tokenExpiration()).expirationDate, QStringLiteral("2024-05-01"));
    ASSERT_EQ(requests().size(), 1);
    // With no token stored, no Authorization header is sent.
    EXPECT_FALSE(requests().first().header("Authorization"));

    NetworkSettings::setToken(QStringLiteral("expired"));
    // errorCode 402 in the reply maps to BrvErrorCodes::tokenHasExpired.
    replies.insert("/cloud/api/User/TokenExpiration", ScriptedReply::json(400, R"({"errorCode":402})"));
    if (const auto error = expectThrows<BrvErrorResponse>(BrvUserAPI::tokenExpiration())) {
        EXPECT_EQ(error->errorCode(), BrvErrorCodes::tokenHasExpired);
    }
}

TEST_F(BrvUserAPITest, ReadingTheUserSetsOnlyTheFeaturePermissions)
{
    replies.insert("/cloud/api/user/42", ScriptedReply::json(200, userReply));
    BrivelAPI::setLoggedInUser(std::nullopt);
    const BrvUser user = awaitTask(BrvUserAPI::getUser());
    // getUser stores the reply's features as the permissions but doesn't make the reply the
    // signed-in user.
    EXPECT_EQ(BrivelAPI::featurePermissions(), user.features);
    EXPECT_EQ(BrivelAPI::loggedInUser(), std::nullopt);
    // The reply gives BrivelCloud only Read, so read access is granted and update access is
    // refused.
    EXPECT_TRUE(BrivelAPI::hasAccess(BrvFeatureType::brivelCloud, BrvFeaturePermissionType::read, std::nullopt));
    EXPECT_FALSE(BrivelAPI::hasAccess(BrvFeatureType::brivelCloud, BrvFeaturePermissionType::update, std::nullopt));
}

TEST_F(BrvUserAPITest, UpdatingTheUserKeepsTheReplyOnlyWhenItSucceeds)
{
    BrvUser before = decodedUser(userReply);
    before.firstName = QStringLiteral("Before");
    before.features = {};
    BrivelAPI::setLoggedInUser(before);

    // A 500 with an error body throws BrvErrorResponse.
    replies.insert("/cloud/api/user/42", ScriptedReply::json(500, R"({"errorCode":3001,"message":"No such user"})"));
    EXPECT_THROW(awaitTask(BrvUserAPI::updateUser(BrvUpdateUserRequest(before))), BrvErrorResponse);
    // After the failure, the signed-in user and the empty permissions are exactly as before.
    EXPECT_EQ(BrivelAPI::loggedInUser(), before);
    EXPECT_TRUE(BrivelAPI::featurePermissions().isEmpty());

    // On success, the reply becomes the signed-in user and its features become the permissions.
    replies.insert("/cloud/api/user/42", ScriptedReply::json(200, userReply));
    const BrvUser after = awaitTask(BrvUserAPI::updateUser(BrvUpdateUserRequest(before)));
    EXPECT_EQ(BrivelAPI::loggedInUser(), after);
    EXPECT_EQ(BrivelAPI::featurePermissions(), after.features);
}

TEST_F(BrvUserAPITest, DeletingAddressesTheUserInMemoryAndFailsWithoutOne)
{
    // Nobody is signed in, so deleteUser throws before sending, even though user id 42 is stored.
    EXPECT_THROW(awaitTask(BrvUserAPI::deleteUser()), BrvUnknownError);
    EXPECT_TRUE(requests().isEmpty());

    BrvUser user = decodedUser(userReply);
    user.id = 77;   // differs from the stored user id
    BrivelAPI::setLoggedInUser(user);
    BrivelAPI::setFeaturePermissions(user.features);
    replies.insert("/cloud/api/user/77", ScriptedReply::json(200, "{}"));
    // The path takes the id of the user in memory (77), not the stored user id.
    awaitTask(BrvUserAPI::deleteUser());

    ASSERT_EQ(requests().size(), 1);
    EXPECT_EQ(requests().first().method, "DELETE");
    EXPECT_EQ(requests().first().target, "/cloud/api/user/77");
    // The DELETE carries an empty JSON object as its body.
    EXPECT_EQ(requests().first().body, "{}");
    // Afterwards the user, the permissions and the token are cleared, but the stored user id 42 is
    // left.
    EXPECT_EQ(BrivelAPI::loggedInUser(), std::nullopt);
    EXPECT_TRUE(BrivelAPI::featurePermissions().isEmpty());
    EXPECT_EQ(NetworkSettings::token(), std::nullopt);
    EXPECT_EQ(NetworkSettings::userId(), 42);
}

TEST_F(BrvUserAPITest, RepliesOfTheWrongShapeFailAndA401ClearsTheToken)
{
    // A JSON object where a bare number is expected throws BrvUnknownError.
    replies.insert("/cloud/api/user/42/unread-notifications-count", ScriptedReply::json(200, R"({"count":3})"));
    EXPECT_THROW(awaitTask(BrvUserAPI::unreadNotificationsCount()), BrvUnknownError);

    BrivelAPI::setFeaturePermissions({BrvFeature{BrvFeatureType::users, {BrvFeaturePermissionType::read}}});
    // A 401 with an empty body throws BrvHttpError and clears the stored token. The permissions
    // set just before are kept.
    replies.insert("/cloud/api/user/42", ScriptedReply::json(401, ""));
    EXPECT_THROW(awaitTask(BrvUserAPI::getUser()), BrvHttpError);
    EXPECT_EQ(NetworkSettings::token(), std::nullopt);
    EXPECT_EQ(BrivelAPI::featurePermissions().size(), 1);
}
