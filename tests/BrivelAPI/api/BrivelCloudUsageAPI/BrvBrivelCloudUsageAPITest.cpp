/*
 * Tests the current-month usage call against the shared scripted server. The tests clear its
 * handler and queue replies in order with enqueue. They check that the request is a bare GET and
 * that counts are read as sent, even above their allowances and beyond 32-bit range. They also
 * check that malformed bodies, a 503 and a 401 map to distinct errors, and that the 401 also
 * clears the token.
 */
#include "BrivelAPI/api/BrivelCloudUsageAPI/BrvBrivelCloudUsageAPI.h"

#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/Common/NetworkSettings.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CloudTestEnvironment.h"
#include "tests/support/ExpectThrows.h"

#include <gtest/gtest.h>

namespace {

const auto* const brvBrivelCloudUsageAPITestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

// Holds the five required counts without braces, so cases can append egressResetsAtUtc before
// closing the object. 5000000000 is larger than 2147483647, so this count must be decoded as a
// 64-bit value.
const QByteArray counts = R"("requestCount": 3, "allowedStorageKb": 100, "usedStorageKb": 5000000000,
    "allowedEgressKb": 10, "usedEgressKb": 11)";

class BrvBrivelCloudUsageAPITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetworkSettings::setUserId(std::nullopt);   // not needed
        // No handler is set, so each test's replies come from what it enqueues.
        server().setHandler({});
        first = server().requests().size();
    }

    static ApiTestServer& server() { return CloudTestEnvironment::server(); }
    // Skips the requests recorded before this test, because the server is shared.
    QList<RecordedRequest> requests() const { return server().requests().mid(first); }

    BrvBrivelCloudUsageAPI api;
    qsizetype first = 0;
};

} // namespace

TEST_F(BrvBrivelCloudUsageAPITest, TheCurrentMonthIsAPlainGetReadAsItCame)
{
    NetworkSettings::setToken(std::nullopt);
    server().enqueue(ScriptedReply::json(200, "{" + counts + R"(, "egressResetsAtUtc": "2024-06-01T00:00:00Z"})"));

    const BrvCloudUsageResponse usage = awaitTask(api.currentMonth());

    EXPECT_EQ(usage.requestCount, 3);
    EXPECT_EQ(usage.usedStorageKb, 5000000000);   // above the allowance, as sent
    EXPECT_EQ(usage.usedEgressKb, 11);
    EXPECT_EQ(usage.egressResetsAtUtc, QDateTime(QDate(2024, 6, 1), QTime(0, 0), Qt::UTC));
    ASSERT_EQ(requests().size(), 1);
    const RecordedRequest request = requests()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/cloud/api/brivelcloudusage/current-month");
    EXPECT_EQ(request.header("Accept"), "application/json");
    // No token is set, so no Authorization header is sent.
    EXPECT_FALSE(request.header("Authorization"));
    EXPECT_TRUE(request.body.isEmpty());
}

TEST_F(BrvBrivelCloudUsageAPITest, RepliesThatAreNotUsageFailWhole)
{
    NetworkSettings::setToken(QStringLiteral("token-u"));
    const struct {
        const char* name;
        QByteArray body;
        // When reads is true, the body must decode with no reset date. Otherwise the call must
        // throw BrvUnknownError.
        bool reads;
    } cases[] = {
        {"no reset date", "{" + counts + "}", true},
        {"null reset date", "{" + counts + R"(, "egressResetsAtUtc": null})", true},
        {"reset date with milliseconds", "{" + counts + R"(, "egressResetsAtUtc": "2024-06-01T00:00:00.000Z"})", false},
        {"a fraction", R"({"requestCount": 3, "allowedStorageKb": 100, "usedStorageKb": 12.5,
            "allowedEgressKb": 10, "usedEgressKb": 11})", false},
        {"a count missing", R"({"requestCount": 3, "allowedStorageKb": 100, "allowedEgressKb": 10,
            "usedEgressKb": 11})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().enqueue(ScriptedReply::json(200, c.body));
        if (c.reads)
            EXPECT_FALSE(awaitTask(api.currentMonth()).egressResetsAtUtc);
        else
            EXPECT_THROW(awaitTask(api.currentMonth()), BrvUnknownError);
    }
    server().enqueue(ScriptedReply::json(503, "{}"));
    // A 503 status surfaces as BrvBadGatewayError.
    expectThrows<BrvBadGatewayError>(api.currentMonth());
    server().enqueue(ScriptedReply::json(401, "{}"));
    expectThrows<BrvHttpError>(api.currentMonth());
    // The 401 cleared the token that was set at the start of this test.
    EXPECT_EQ(NetworkSettings::token(), std::nullopt);
}
