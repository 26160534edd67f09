/*
 * Tests the cloud terms API against a scripted server that is shared by all tests. SetUp routes
 * every request target to a reply in replies, or to a 404, and notes how many requests the server
 * already holds, so that counts cover only the current test. The tests check each request's
 * method, target, headers and body, and how replies decode. They also check which error each
 * refused status or malformed body raises, including the token being cleared after a 401.
 */
#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsAPI.h"

#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/Common/NetworkSettings.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CloudTestEnvironment.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// googletest takes ownership of the registered environment and runs its SetUp before any test,
// which is what provides the server used through CloudTestEnvironment::server().
const auto* const brvBrivelCloudTermsAPITestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

// The 250 ms part makes the millisecond digits visible in the encoded timestamps: 08:30:00.250Z.
const QDateTime acceptedTime(QDate(2024, 5, 1), QTime(8, 30, 0, 250), Qt::UTC);

class BrvBrivelCloudTermsAPITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With no token set, requests go out without an Authorization header unless a test sets a
        // token.
        NetworkSettings::setToken(std::nullopt);
        // Replies are looked up by the exact target, so a request that carried a query string
        // would miss its entry and get the 404.
        server().setHandler([this](const RecordedRequest& request) {
            return replies.value(request.target, ScriptedReply::json(404, "{}"));
        });
        // The server keeps requests from earlier tests, so this offset marks where the current
        // test's requests begin.
        first = server().requests().size();
    }
    // Clearing the handler stops the server from calling a lambda that captures this fixture after
    // the fixture is destroyed.
    void TearDown() override { server().setHandler({}); }

    static ApiTestServer& server() { return CloudTestEnvironment::server(); }
    RecordedRequest lastRequest() const { return server().requests().last(); }
    qsizetype requestCount() const { return server().requests().size() - first; }

    QHash<QByteArray, ScriptedReply> replies;
    qsizetype first = 0;
    BrvBrivelCloudTermsAPI terms;
};

} // namespace

TEST_F(BrvBrivelCloudTermsAPITest, ReadingSendsABareGetToTheResourceAndItsStatus)
{
    replies.insert("/cloud/api/brivelCloud/terms",
                   ScriptedReply::json(
                       200, R"({"version":"3","publishedAt":"2024-04-01T00:00:00Z","text":"Terms","isActive":true})"));
    replies.insert(
        "/cloud/api/brivelCloud/terms/status",
        ScriptedReply::json(200, R"({"requiresAcceptance":true,"requiredVersion":"3","reason":"T&Cs updated"})"));

    const BrvBrivelCloudTermsResponse text = awaitTask(terms.getTerms());
    EXPECT_EQ(text.version, QStringLiteral("3"));
    EXPECT_EQ(text.publishedAt, QDateTime(QDate(2024, 4, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(lastRequest().target, "/cloud/api/brivelCloud/terms");

    const BrvBrivelCloudTermsStatusResponse status = awaitTask(terms.getStatus());
    EXPECT_TRUE(status.requiresAcceptance);
    EXPECT_EQ(status.reason, QStringLiteral("T&Cs updated"));
    const RecordedRequest sent = lastRequest();
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.target, "/cloud/api/brivelCloud/terms/status");   // no query string
    EXPECT_TRUE(sent.body.isEmpty());
    EXPECT_EQ(sent.header("Accept"), "application/json");
    // No token was set, so no Authorization header is sent.
    EXPECT_FALSE(sent.header("Authorization"));
    EXPECT_EQ(requestCount(), 2);   // no terms request follows a status by itself
}

TEST_F(BrvBrivelCloudTermsAPITest, AcceptDeclineAndClearPostTheirBodies)
{
    replies.insert("/cloud/api/brivelCloud/terms/accept",
                   ScriptedReply::json(
                       200, R"({"success":false,"acceptedVersion":"3","acceptedAt":"2024-05-01T08:30:00.123+02:00"})"));
    replies.insert("/cloud/api/brivelCloud/terms/decline",
                   ScriptedReply::json(200, R"({"success":true,"action":"Decline"})"));
    replies.insert("/cloud/api/brivelCloud/terms/clear", ScriptedReply::json(200, "{}"));

    const BrvBrivelCloudTermsAcceptResponse accepted = awaitTask(terms.accept(BrvBrivelCloudTermsAcceptRequest(
        QStringLiteral("3"), acceptedTime, QStringLiteral("device-1"), QStringLiteral("host"), QStringLiteral("12.5"),
        QStringLiteral("2.3.4"))));
    EXPECT_FALSE(accepted.success);   // returned, not thrown
    // acceptedAt is kept as the text received, with its offset and milliseconds unchanged.
    EXPECT_EQ(accepted.acceptedAt, QStringLiteral("2024-05-01T08:30:00.123+02:00"));
    EXPECT_EQ(lastRequest().method, "POST");
    EXPECT_EQ(lastRequest().target, "/cloud/api/brivelCloud/terms/accept");
    EXPECT_EQ(lastRequest().header("Content-Type"), "application/json");
    // The body's clientTimestamp is acceptedTime written in UTC with three millisecond digits, and
    // the other five values are the constructor's texts as given.
    EXPECT_EQ(QJsonDocument::fromJson(lastRequest().body).object(),
              (QJsonObject{{"version", "3"},
                           {"deviceUID", "device-1"},
                           {"deviceName", "host"},
                           {"osVersion", "12.5"},
                           {"brivelVersion", "2.3.4"},
                           {"clientTimestamp", "2024-05-01T08:30:00.250Z"}}));

    const BrvBrivelCloudTermsDeclineResponse declined =
        awaitTask(terms.decline(BrvBrivelCloudTermsDeclineRequest(QStringLiteral("3"), acceptedTime)));
    // The text "Decline" in the reply decodes to the decline enum value.
    EXPECT_EQ(declined.action, BrvBrivelCloudTermsAction::decline);
    EXPECT_EQ(lastRequest().target, "/cloud/api/brivelCloud/terms/decline");
    EXPECT_EQ(QJsonDocument::fromJson(lastRequest().body).object(),
              (QJsonObject{{"version", "3"}, {"clientTimestamp", "2024-05-01T08:30:00.250Z"}}));

    awaitTask(terms.clear());
    EXPECT_EQ(lastRequest().target, "/cloud/api/brivelCloud/terms/clear");
    // The clear call posts the literal body "{}".
    EXPECT_EQ(lastRequest().body, "{}");
}

TEST_F(BrvBrivelCloudTermsAPITest, RefusedAndUnreadableRepliesThrow)
{
    // A token is set here so the last step can show a 401 clearing it.
    NetworkSettings::setToken(QStringLiteral("token-1"));
    replies.insert("/cloud/api/brivelCloud/terms/status", ScriptedReply::json(503, ""));
    // A 503 status surfaces as BrvBadGatewayError.
    EXPECT_THROW(awaitTask(terms.getStatus()), BrvBadGatewayError);

    replies.insert(
        "/cloud/api/brivelCloud/terms/status",
        ScriptedReply::json(
            200, R"({"requiresAcceptance":false,"requiredVersion":"3","acceptedAt":"2024-05-01T08:30:00.123Z"})"));
    // The status is 200, but the fractional-second acceptedAt fails to decode, and that failure
    // surfaces as BrvUnknownError.
    EXPECT_THROW(awaitTask(terms.getStatus()), BrvUnknownError);

    replies.insert("/cloud/api/brivelCloud/terms/decline",
                   ScriptedReply::json(200, R"({"success":true,"action":"decline"})"));
    EXPECT_THROW(awaitTask(terms.decline(BrvBrivelCloudTermsDeclineRequest(QStringLiteral("3"), acceptedTime))),
                 BrvUnknownError);

    replies.insert("/cloud/api/brivelCloud/terms", ScriptedReply::json(401, ""));
    // A 401 throws BrvHttpError and also clears the stored token.
    EXPECT_THROW(awaitTask(terms.getTerms()), BrvHttpError);
    EXPECT_EQ(NetworkSettings::token(), std::nullopt);
}
