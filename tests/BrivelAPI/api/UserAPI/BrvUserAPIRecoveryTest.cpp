// The exchanges of a user who is not signed in: verification codes, password reset, e-mail check and
// the move of an account from the former sign-in provider.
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

// Registers the shared cloud server environment with GoogleTest, which takes ownership of it. The
// pointer exists only so that the call runs at static initialisation.
const auto* const brvUserAPIRecoveryTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

// A minimal user reply with no email and one feature, used as the answer to the migration.
const QByteArray recoveryUserReply = R"({
    "id": 42, "createdDate": "c", "updatedDate": "u", "emailVerified": true,
    "features": [{"feature": "Cases", "permissions": ["Read"]}], "role": {"id": 1, "name": "r"}, "status": "Active",
    "showNotifyPatientsFromDownload": true, "isImportEnabled": true, "isBrivelEnabled": true, "workplaces": []
})";

class BrvUserAPIRecoveryTest : public ::testing::Test {
protected:
    // Starts each test signed out, with no token and no user id. It also removes any handler an
    // earlier test left on the shared server.
    void SetUp() override
    {
        NetworkSettings::setToken(std::nullopt);
        NetworkSettings::setUserId(std::nullopt);
        server().setHandler({});
        // The server's request log is shared by every test in the binary, so requests() returns
        // only the entries recorded after this index.
        first = server().requests().size();
    }

    static ApiTestServer& server() { return CloudTestEnvironment::server(); }
    QList<RecordedRequest> requests() const { return server().requests().mid(first); }

    qsizetype first = 0;
};

} // namespace

TEST_F(BrvUserAPIRecoveryTest, EachExchangePostsItsRecordToItsPathWithoutCredentials)
{
    // Two cases capture this by reference, so it must outlive the loop that calls them.
    const BrvSendConfirmationCodeRequest codes{QStringLiteral("jane@example.org"), QStringLiteral("+3212")};
    const struct {
        const char* name;
        std::function<QCoro::Task<BrvEmptyResponse>()> call;
        QByteArray target;
        QJsonObject body;
    } cases[] = {
        {"resetPassword",
         [] {
             return BrvUserAPI::resetPassword({QStringLiteral("e"), QStringLiteral("c"), QStringLiteral("p"),
                                               QStringLiteral("p")});
         },
         "/cloud/api/users/reset-password",
         {{"Email", "e"}, {"EmailCode", "c"}, {"Password", "p"}, {"ConfirmPassword", "p"}}},
        {"sendEmailConfirmationCode", [] { return BrvUserAPI::sendEmailConfirmationCode({QStringLiteral("e")}); },
         "/cloud/api/verifications/send-email-code", {{"email", "e"}}},
        {"sendResetPasswordConfirmationCode",
         [] { return BrvUserAPI::sendResetPasswordConfirmationCode({QStringLiteral("e")}); },
         "/cloud/api/users/send-reset-password-confirmation-code", {{"email", "e"}}},
        {"sendPhoneConfirmationCode", [] { return BrvUserAPI::sendPhoneConfirmationCode({QStringLiteral("+32")}); },
         "/cloud/api/verifications/send-sms-code", {{"phoneNumber", "+32"}}},
        {"sendVerificationCodes", [&] { return BrvUserAPI::sendVerificationCodes(codes); },
         "/cloud/api/verifications/send-verification-codes", codes.toJson()},
        {"verifyEmailConfirmationCode",
         [] { return BrvUserAPI::verifyEmailConfirmationCode({QStringLiteral("e"), QStringLiteral("1")}); },
         "/cloud/api/users/verify-email-confirmation-code", {{"email", "e"}, {"emailCode", "1"}}},
        {"verifyConfirmationCode",
         [] {
             return BrvUserAPI::verifyConfirmationCode(
                 {QStringLiteral("e"), QStringLiteral("1"), QStringLiteral("+32"), QStringLiteral("2")});
         },
         "/cloud/api/users/verify-confirmation-codes",
         {{"email", "e"}, {"emailCode", "1"}, {"phone", "+32"}, {"phoneCode", "2"}}},
        {"sendMigrationVerificationCode", [&] { return BrvUserAPI::sendMigrationVerificationCode(codes); },
         "/cloud/api/userMigrations/send-confirmation-code", codes.toJson()},
        {"checkEmail", [] { return BrvUserAPI::checkEmail({QStringLiteral("e")}); },
         "/cloud/api/Registration/check-email", {{"email", "e"}}},
    };
    // Each call is awaited to its end before the log is read, so last() is the request that this
    // call made.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        awaitTask(c.call());   // the default reply: 200 with {}
        const RecordedRequest request = requests().last();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, c.target);
        // Bodies are compared as parsed JSON objects, so key order and formatting don't matter.
        EXPECT_EQ(QJsonDocument::fromJson(request.body).object(), c.body);
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        // No header is expected because SetUp cleared the token; the last test shows that a stored
        // token is sent even on these calls.
        EXPECT_FALSE(request.header("Authorization"));
    }
    // Exactly one request per case, so no call sends a second one.
    EXPECT_EQ(requests().size(), std::size(cases));
}

// The migration returns the decoded user but signs nobody in. The user, the permissions, the token
// and the user id all stay unset.
TEST_F(BrvUserAPIRecoveryTest, AMigratedAccountIsReturnedWithoutSigningItIn)
{
    BrivelAPI::setLoggedInUser(std::nullopt);
    BrivelAPI::setFeaturePermissions({});
    // Scripts the reply to the next request; without it the empty handler would answer.
    server().enqueue(ScriptedReply::json(200, recoveryUserReply));

    const BrvUser user = awaitTask(BrvUserAPI::firebaseMigration(
        BrvFirebaseMigrationRequest(QStringLiteral("e"), QStringLiteral("p"), QStringLiteral("p"))));

    EXPECT_EQ(user.id, 42);
    EXPECT_EQ(requests().last().target, "/cloud/api/firebaseMigrations");
    EXPECT_EQ(BrivelAPI::loggedInUser(), std::nullopt);
    EXPECT_TRUE(BrivelAPI::featurePermissions().isEmpty());
    EXPECT_EQ(NetworkSettings::token(), std::nullopt);
    EXPECT_EQ(NetworkSettings::userId(), std::nullopt);
}

TEST_F(BrvUserAPIRecoveryTest, ARefusalIsTheServersErrorAndAStoredTokenIsSent)
{
    NetworkSettings::setToken(QStringLiteral("token-r"));
    // A 400 carrying errorCode and message becomes a BrvErrorResponse that holds both.
    server().enqueue(ScriptedReply::json(400, R"({"errorCode": 4002, "message": "The code has expired."})"));
    // expectThrows yields the caught error only when that type was thrown, so the checks inside
    // run only then.
    if (const auto error = expectThrows<BrvErrorResponse>(
            BrvUserAPI::verifyEmailConfirmationCode({QStringLiteral("e"), QStringLiteral("1")}))) {
        EXPECT_EQ(error->errorCode(), BrvErrorCodes::emailVeritificationCodeExpired);
        EXPECT_EQ(error->message(), QStringLiteral("The code has expired."));
    }
    // The stored token is sent as the whole header value, with no scheme before it.
    EXPECT_EQ(requests().last().header("Authorization"), "token-r");
}
