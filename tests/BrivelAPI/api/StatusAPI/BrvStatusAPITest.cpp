/*
 * Checks that the status ping succeeds on any JSON reply with a success status and maps every
 * other reply to an error type. Each case sets the shared server's default reply instead of
 * queueing one, and callOutcome turns the result into ok or the name of the thrown error type.
 */
#include "BrivelAPI/api/StatusAPI/BrvStatusAPI.h"

#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/Common/NetworkSettings.h"

#include "tests/support/CallOutcome.h"
#include "tests/support/CloudTestEnvironment.h"

#include <gtest/gtest.h>

namespace {

const auto* const brvStatusAPITestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

} // namespace

TEST(BrvStatusAPITest, ThePingSucceedsOnAnyJsonReplyAndFailsOtherwise)
{
    // With no token stored, the ping must send no Authorization header.
    NetworkSettings::setToken(std::nullopt);
    ApiTestServer& server = CloudTestEnvironment::server();
    const struct {
        const char* name;
        ScriptedReply reply;
        const char* expected;
    } cases[] = {
        {"an empty object", ScriptedReply::json(200, "{}"), "ok"},
        {"an object with keys", ScriptedReply::json(200, R"({"status":"healthy"})"), "ok"},
        {"not JSON", ScriptedReply::json(200, "pong"), "BrvUnknownError"},
        {"service unavailable", ScriptedReply::json(503, ""), "BrvBadGatewayError"},
        {"not found", ScriptedReply::json(404, "<html/>"), "BrvUnknownError"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The default reply answers every request, so a case needs no enqueue.
        server.setDefaultReply(c.reply);
        EXPECT_EQ(callOutcome(BrvStatusAPI::ping()), c.expected);
        const RecordedRequest sent = server.requests().last();
        EXPECT_EQ(sent.method, "GET");
        EXPECT_EQ(sent.target, "/cloud/api/status/ping");
        EXPECT_FALSE(sent.header("Authorization"));
    }
    // Restores the plain 200 reply so that later tests do not inherit the last case.
    server.setDefaultReply(ScriptedReply::json(200, "{}"));
}
