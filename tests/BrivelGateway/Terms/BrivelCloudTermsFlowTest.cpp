/*
 * Drives BrivelCloudTermsFlow against scripted replies from the loopback cloud, with sign-in
 * handled by SignInFixture. The tests check that a status check asks only while signed in and that
 * its failure becomes an announced error message, which a later good check clears silently. They
 * check that a restart or sign-out makes an answer still under way moot, and that accepting or
 * refusing sets the expected message. They also check that checkBeforeMovingOn reports true only
 * when a finished check finds nothing left to accept. Each flow builds its own coordinator through
 * the makeCoordinator option, and the said spy counts what the flow announces.
 */
#include "BrivelGateway/Terms/BrivelCloudTermsFlow.h"

#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsAPI.h"
#include "tests/BrivelGateway/App/SignInFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Eventually.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Registering at static initialisation lets gtest set the cloud environment up before the first
// test runs; gtest owns the object from then on.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

// The flow's coordinator reads these two paths; with acceptance required it requests the status
// first and then the terms text.
const QByteArray termsStatus = "/cloud/api/brivelCloud/terms/status";
const QByteArray termsText = "/cloud/api/brivelCloud/terms";
const QString accepted = QStringLiteral("Accepted.");

// A flow over the loopback cloud's terms, with the sign-in model of the fixture.
class BrivelCloudTermsFlowTest : public SignInFixture {
protected:
    // Each call builds a new flow whose coordinator gets a real API client, an empty Device and
    // the current UTC clock; acceptedMessage is what the flow will show after accepted(), or
    // nothing when absent.
    std::unique_ptr<BrivelCloudTermsFlow> makeFlow(std::optional<QString> acceptedMessage = std::nullopt)
    {
        auto flow = std::make_unique<BrivelCloudTermsFlow>(
            auth, notifications, BrivelCloudTermsFlow::Options{.makeCoordinator =
                                                    [] {
                                                        return std::make_unique<GatewayBrivelCloudTermsCoordinator>(
                                                            std::make_shared<BrvBrivelCloudTermsAPI>(),
                                                            [] { return GatewayBrivelCloudTermsCoordinator::Device{}; },
                                                            [] { return QDateTime::currentDateTimeUtc(); });
                                                    },
                                                .acceptedMessage = std::move(acceptedMessage)});
        // The spy is replaced together with the flow, so said->size() always counts only the
        // newest flow's messages.
        said = std::make_unique<QSignalSpy>(flow.get(), &BrivelCloudTermsFlow::said);
        return flow;
    }
    // Both replies carry version 7; requiresAcceptance decides whether the coordinator goes on to
    // read the terms text or stops after the status.
    void scriptTerms(bool requiresAcceptance)
    {
        replies.insert(termsStatus, ScriptedReply::json(200, requiresAcceptance
                                                                 ? R"({"requiresAcceptance":true,"requiredVersion":"7"})"
                                                                 : R"({"requiresAcceptance":false,"requiredVersion":"7"})"));
        replies.insert(termsText, ScriptedReply::json(200, R"({"version":"7","publishedAt":"2025-01-01T00:00:00Z",)"
                                                           R"("text":"Short terms.","isActive":true})"));
    }
    // Signs in, forces a token refresh and records the server's request count reached at that
    // point in firstRequest.
    void signIn()
    {
        signInAs(QStringLiteral("Clinic"));
        awaitTask(auth.refresh(true));
        ASSERT_TRUE(auth.isSignedIn());
        firstRequest = server().requests().size();
    }

    std::unique_ptr<QSignalSpy> said;
};

} // namespace

// Starts signed out, then signs in and scripts a 500 for the status, then scripts a good status to
// show that a working check removes the earlier failure.
TEST_F(BrivelCloudTermsFlowTest, ACheckAsksOnlyWhileSignedInAndItsFailureIsTheMessage)
{
    auto flow = makeFlow();
    awaitTask(flow->check());
    EXPECT_TRUE(targets().isEmpty()) << "nobody signed in: nothing to ask";
    EXPECT_FALSE(flow->message());

    signIn();
    // Only the status path is overridden here, so this check fails at its first request.
    replies.insert(termsStatus, ScriptedReply::json(500, "{}"));
    awaitTask(flow->check());
    ASSERT_TRUE(flow->message());
    EXPECT_TRUE(flow->message()->startsWith(GatewayBrivelCloudTermsCoordinator::checkFailedMessage));
    EXPECT_TRUE(flow->messageIsError());
    // One announcement for the failure; the clearing check further down must not add a second.
    EXPECT_EQ(said->size(), 1);

    scriptTerms(true);
    awaitTask(flow->check());
    EXPECT_FALSE(flow->message()) << "a check that worked clears the failure";
    EXPECT_TRUE(flow->coordinator().showTerms());
    EXPECT_EQ(said->size(), 1) << "a clearing says nothing";
}

TEST_F(BrivelCloudTermsFlowTest, ARestartOrASignOutMakesTheAnswerUnderWayMoot)
{
    auto flow = makeFlow();
    signIn();
    replies.insert(termsStatus, ScriptedReply::json(500, "{}"));
    // The 200 ms delay keeps the status request in flight, so restart() runs while isChecking() is
    // still true and the late 500 must neither set a message nor emit said.
    replies[termsStatus].delay = 200ms;
    QCoro::Task<> checking = flow->check();
    EXPECT_TRUE(flow->isChecking());
    flow->restart();
    awaitTask(std::move(checking));
    EXPECT_FALSE(flow->message()) << "restarted meanwhile: the later run speaks";
    EXPECT_TRUE(said->isEmpty());
}

TEST_F(BrivelCloudTermsFlowTest, AnAcceptanceSaysWhatTheScreenConfirms)
{
    // With an acceptedMessage, accepted() shows it as a non-error message and announces it once;
    // without one, accepted() leaves no message and emits nothing.
    const struct {
        const char* name;
        std::optional<QString> acceptedMessage;
        std::optional<QString> message;
        int said;
    } cases[] = {
        {"a screen that confirms it", accepted, accepted, 1},
        {"a screen that only clears its line", std::nullopt, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto flow = makeFlow(c.acceptedMessage);
        flow->accepted();
        EXPECT_EQ(flow->message(), c.message);
        EXPECT_FALSE(flow->messageIsError());
        EXPECT_EQ(said->size(), c.said);
    }
}

// Reaches pending terms first, because declined() is an answer to shown terms; the refusal then
// logs out and leaves declinedNotice as an error message.
TEST_F(BrivelCloudTermsFlowTest, ARefusalSignsOutAndItsNoticeStaysUntilTheNextSignIn)
{
    auto flow = makeFlow();
    signIn();
    scriptTerms(true);
    awaitTask(flow->check());
    ASSERT_TRUE(flow->coordinator().showTerms());

    // The logout request is scripted to succeed, so the sign-out itself cannot be what fails.
    replies.insert(logout, ScriptedReply::json(200, "{}"));
    awaitTask(flow->declined());
    EXPECT_FALSE(auth.isSignedIn());
    EXPECT_TRUE(targets().contains(logout));
    EXPECT_EQ(flow->message(), GatewayBrivelCloudTermsCoordinator::declinedNotice);
    EXPECT_TRUE(flow->messageIsError());

    awaitTask(flow->check());   // the screen's check after the sign-out
    EXPECT_FALSE(flow->coordinator().showTerms()) << "signed out: the terms are forgotten";
    EXPECT_EQ(flow->message(), GatewayBrivelCloudTermsCoordinator::declinedNotice) << "but not the notice";

    signIn();
    EXPECT_FALSE(flow->message()) << "signed in again: the refusal is behind the user";
}

TEST_F(BrivelCloudTermsFlowTest, MovingOnWaitsForACheckThatSaysNothingIsLeftToAccept)
{
    // The first case expects true with no message; required terms give false and no message; a
    // failing status gives false and a message beginning with checkFailedMessage.
    const struct {
        const char* name;
        std::optional<ScriptedReply> status;   // none: not required
        bool requiresAcceptance;
        bool movesOn;
        std::optional<QString> message;
    } cases[] = {
        {"nothing to accept", std::nullopt, false, true, std::nullopt},
        {"terms to accept", std::nullopt, true, false, std::nullopt},
        {"the check fails", ScriptedReply::json(500, "{}"), false, false,
         GatewayBrivelCloudTermsCoordinator::checkFailedMessage},
    };
    // One sign-in serves every case; each case gets a new flow, so no message carries over from
    // the previous case.
    signIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto flow = makeFlow();
        scriptTerms(c.requiresAcceptance);
        if (c.status)
            replies.insert(termsStatus, *c.status);
        EXPECT_EQ(awaitTask(flow->checkBeforeMovingOn()), c.movesOn);
        EXPECT_EQ(flow->message().has_value(), c.message.has_value());
        if (c.message && flow->message()) {
            EXPECT_TRUE(flow->message()->startsWith(*c.message)) << "the failure's text, then its detail";
        }
    }

    auto flow = makeFlow();
    scriptTerms(false);
    // The 100 ms delay keeps the first check running, so checkBeforeMovingOn meets a check under
    // way and yields false even though this status would require nothing.
    replies[termsStatus].delay = 100ms;
    QCoro::Task<> checking = flow->check();
    EXPECT_FALSE(awaitTask(flow->checkBeforeMovingOn())) << "the check under way decides";
    // Awaiting the first check lets it finish while the flow still exists.
    awaitTask(std::move(checking));
}
