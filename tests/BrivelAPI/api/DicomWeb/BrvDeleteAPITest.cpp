/*
 * Checks the delete calls against a shared, scripted test server. Each test queues replies with
 * enqueue, runs a call through awaitTask or expectThrows, and then inspects only the requests
 * recorded since SetUp. The fixture sets the token before every test, so the Authorization header
 * can be compared with it. The tests cover the request shape, how failing replies become a
 * BrvHttpClientError, and the refusal of malformed UIDs before any request is made.
 */
#include "BrivelAPI/api/DicomWeb/BrvDeleteAPI.h"

#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/Common/NetworkSettings.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CloudPeerEnvironment.h"
#include "tests/support/ExpectThrows.h"

#include <gtest/gtest.h>

using Kind = BrvHttpClientError::Kind;

namespace {

// Registered during static initialisation, so gtest sets the peer environment up before any test
// here runs. Its server is shared by all tests and keeps the requests from earlier tests.
const auto* const brvDeleteAPITestEnvironment =
    ::testing::AddGlobalTestEnvironment(new CloudPeerEnvironment(CloudPeerEnvironment::Peer::testServer));

const QString token = QStringLiteral("delete-token");
const QString deviceId = QStringLiteral("device-del");

class BrvDeleteAPITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With no handler set, the queued replies answer the requests. Taking the request count
        // afterwards means sent() starts at this test's first request.
        server.setHandler({});
        m_firstRequest = server.requests().size();
        NetworkSettings::setToken(token);
    }
    // mid skips the requests left by earlier tests on the shared server. For example, with 5
    // already recorded, sent() begins at the sixth.
    QList<RecordedRequest> sent() const { return server.requests().mid(m_firstRequest); }

    ApiTestServer& server = CloudPeerEnvironment::server();

private:
    qsizetype m_firstRequest = 0;
};

} // namespace

TEST_F(BrvDeleteAPITest, SendsDeleteWithAnEmptyObjectToTheResourcePath)
{
    // A 204 with no body and a 200 with a JSON body both count as success for a delete, so the
    // loop below applies the same checks to both requests.
    ScriptedReply noContent;
    noContent.status = 204;
    server.enqueue(noContent);
    awaitTask(BrvDeleteAPI::deleteStudy(QStringLiteral("1.2.840.113619.2.5"), deviceId));
    server.enqueue(ScriptedReply::json(200, R"({"deleted":true})"));
    awaitTask(BrvDeleteAPI::deleteSeries(QStringLiteral("1.2.840.113619.2.5"), QStringLiteral("1.2.840.113619.2.5.1"), deviceId));

    ASSERT_EQ(sent().size(), 2);
    EXPECT_EQ(sent()[0].target, "/cloud/studies/1.2.840.113619.2.5");
    EXPECT_EQ(sent()[1].target, "/cloud/studies/1.2.840.113619.2.5/series/1.2.840.113619.2.5.1");
    for (const RecordedRequest& request : sent()) {
        EXPECT_EQ(request.method, "DELETE");
        // A DELETE still carries an empty JSON object as its body, with matching Content-Type.
        EXPECT_EQ(request.body, "{}");
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_EQ(request.header("Accept"), "application/json");
        EXPECT_EQ(request.header("Authorization"), token.toUtf8());
        EXPECT_EQ(request.header("DeviceId"), deviceId.toUtf8());
        // Only the presence of BundleId is checked; its value is not fixed here.
        EXPECT_TRUE(request.header("BundleId"));
    }
}

TEST_F(BrvDeleteAPITest, FailuresAreTheClientsErrorWithTheStatus)
{
    const struct {
        const char* name;
        ScriptedReply reply;
        int status;
    } cases[] = {
        {"unknown study", ScriptedReply::json(404, R"({"errorCode":3001,"message":"no such study"})"), 404},
        {"signed out", ScriptedReply::json(401, "{}"), 401},
        {"overloaded, not retried", ScriptedReply::json(503, "{}"), 503},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counting before each case shows that each failure costs exactly one request, so none of
        // these statuses, 503 included, is retried.
        const qsizetype before = sent().size();
        server.enqueue(c.reply);
        const auto error = expectThrows<BrvHttpClientError>(
            BrvDeleteAPI::deleteStudy(QStringLiteral("1.2.3"), deviceId));
        // The kind and status checks run only when expectThrows actually caught the error.
        if (error) {
            EXPECT_EQ(error->kind(), Kind::unacceptableStatusCode);
            EXPECT_EQ(error->responseCode(), c.status);
            EXPECT_EQ(QString::fromUtf8(error->what()), QStringLiteral("Response status code was unacceptable: %1.").arg(c.status));
        }
        EXPECT_EQ(sent().size(), before + 1);
    }
    // None of these failures, 401 included, clears the stored token from the delete call.
    EXPECT_EQ(NetworkSettings::token(), token);

    // A success whose body is not what was asked for fails validation, as any reply the client cannot take.
    server.enqueue(ScriptedReply::typed(200, "text/html", "<html>done</html>"));
    const auto error = expectThrows<BrvHttpClientError>(
        BrvDeleteAPI::deleteSeries(QStringLiteral("1.2.3"), QStringLiteral("1.2.3.4"), deviceId));
    if (error) {
        EXPECT_EQ(error->kind(), Kind::unacceptableContentType);
    }
}

TEST_F(BrvDeleteAPITest, UidsThatAreNotDigitsAndDotsAreRefusedBeforeSending)
{
    // Every UID here breaks the digits-and-dots form: it is empty, only dots, a path, a query, a
    // percent escape, a wildcard or has a trailing newline. Each one is tried as the study UID, as
    // the series UID and as the study UID of a series delete.
    for (const char* uid : {"", "..", "1.2/../../../users/7", "1.2.3?all=true", "1.2.3%2F..", "*", "1.2.3\n"}) {
        SCOPED_TRACE(uid);
        EXPECT_THROW(awaitTask(BrvDeleteAPI::deleteStudy(QString::fromLatin1(uid), deviceId)), BrvHttpClientError);
        EXPECT_THROW(awaitTask(BrvDeleteAPI::deleteSeries(QStringLiteral("1.2.3"), QString::fromLatin1(uid), deviceId)),
                     BrvHttpClientError);
        EXPECT_THROW(awaitTask(BrvDeleteAPI::deleteSeries(QString::fromLatin1(uid), QStringLiteral("1.2.3"), deviceId)),
                     BrvHttpClientError);
    }
    // No request was recorded, so the refusal happens before anything is sent.
    EXPECT_TRUE(sent().isEmpty());
}
