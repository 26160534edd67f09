/*
 * Tests GatewayBrivelCloudTermsViewModel over a real coordinator and a server scripted with
 * pending version 7 terms. It covers where the end of the text counts as reached, and when Accept
 * and Decline are enabled while loading, before and after reading, and while an answer is sent. It
 * also covers how a failed answer is shown, and that a successful answer runs the matching
 * callback once and takes the sheet down.
 */
#include "BrivelGateway/Terms/GatewayBrivelCloudTermsViewModel.h"

#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsAPI.h"
#include "BrivelGateway/Terms/GatewayBrivelCloudTermsCoordinator.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CloudTestEnvironment.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

const auto* const gatewayBrivelCloudTermsViewModelTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

class GatewayBrivelCloudTermsViewModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetworkSettings::setToken(QStringLiteral("token-1"));
        // Both replies are scripted before any test starts; a test adds the accept or decline
        // reply it needs.
        replies.insert("/cloud/api/brivelCloud/terms/status",
                       ScriptedReply::json(200, R"({"requiresAcceptance": true, "requiredVersion": "7"})"));
        replies.insert("/cloud/api/brivelCloud/terms",
                       ScriptedReply::json(200, R"({"version": "7", "publishedAt": "2025-01-01T00:00:00Z",
                                                   "text": "Terms", "isActive": true})"));
        CloudTestEnvironment::server().setHandler([this](const RecordedRequest& request) {
            return replies.value(request.target, ScriptedReply::json(404, "{}"));
        });
    }
    void TearDown() override { CloudTestEnvironment::server().setHandler({}); }

    QHash<QByteArray, ScriptedReply> replies;
    GatewayBrivelCloudTermsCoordinator coordinator{
        std::make_shared<BrvBrivelCloudTermsAPI>(),
        [] { return GatewayBrivelCloudTermsCoordinator::Device{"D", "host", "OS", "2.0"}; },
        [] { return QDateTime::currentDateTimeUtc(); }};
    int accepted = 0;
    int declined = 0;
    // Declared after the coordinator and both counters, because members initialise in declaration
    // order and the model's callbacks capture this.
    GatewayBrivelCloudTermsViewModel model{coordinator, [this] { ++accepted; }, [this] { ++declined; }};
};

} // namespace

TEST_F(GatewayBrivelCloudTermsViewModelTest, TheEndCountsAsReadWithinEightPoints)
{
    // With a height of 500, a bottom of up to 508 counts as reached and 508.5 does not; NaN and
    // the largest qreal also count as not reached.
    const struct {
        qreal bottom;
        bool reached;
    } cases[] = {
        {300.0, true}, {508.0, true}, {508.5, false}, {std::numeric_limits<qreal>::quiet_NaN(), false},
        {std::numeric_limits<qreal>::max(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bottom);
        EXPECT_EQ(GatewayBrivelCloudTermsViewModel::reachesEnd(c.bottom, 500.0), c.reached);
    }
}

TEST_F(GatewayBrivelCloudTermsViewModelTest, AcceptWaitsForTheEndOfTheTextAndForNoRequest)
{
    // Not awaited yet, so the model sees a coordinator that is loading and has no text.
    QCoro::Task<> checking = coordinator.checkStatus();
    EXPECT_TRUE(model.showsLoadingOnly()) << "loading with no text yet";
    EXPECT_FALSE(model.canAccept());
    EXPECT_FALSE(model.canDecline());
    awaitTask(std::move(checking));
    EXPECT_FALSE(model.showsLoadingOnly());
    EXPECT_TRUE(model.canDecline());
    EXPECT_FALSE(model.canAccept()) << "not read yet";
    EXPECT_TRUE(model.showsScrollHint());

    // 900 is beyond 500 + 8, so the text is still unread; 505 is within the margin, so it counts
    // as read.
    model.reportTextBottom(900, 500);
    EXPECT_FALSE(model.canAccept());
    model.reportTextBottom(505, 500);
    EXPECT_TRUE(model.canAccept());
    EXPECT_FALSE(model.showsScrollHint());
    model.reportTextBottom(900, 500);
    EXPECT_TRUE(model.canAccept()) << "scrolling back up keeps it read";

    replies.insert("/cloud/api/brivelCloud/terms/accept", ScriptedReply::json(500, "{}"));
    // The delay keeps the accept in flight so that the model's progress state can be observed.
    replies["/cloud/api/brivelCloud/terms/accept"].delay = std::chrono::milliseconds(100);
    QCoro::Task<> accepting = model.accept();
    EXPECT_TRUE(model.showsProgress());
    EXPECT_FALSE(model.showsLoadingOnly()) << "the text stays while an answer is sent";
    EXPECT_FALSE(model.canAccept());
    EXPECT_FALSE(model.canDecline());
    awaitTask(std::move(accepting));
    EXPECT_EQ(accepted, 0);
    EXPECT_EQ(model.errorText(), GatewayBrivelCloudTermsCoordinator::acceptFailedMessage
                                     + QStringLiteral(" Brivel Cloud answered with an error (500)."));
    // The read state outlives the failed answer; only appeared() clears it and asks for reading
    // again.
    EXPECT_TRUE(model.canAccept()) << "no new scrolling after a failure";

    model.appeared();   // presented again
    EXPECT_FALSE(model.canAccept());
}

TEST_F(GatewayBrivelCloudTermsViewModelTest, ASuccessfulAnswerCallsItsCallbackOnce)
{
    replies.insert("/cloud/api/brivelCloud/terms/accept",
                   ScriptedReply::json(200, R"({"success": true, "acceptedVersion": "7", "acceptedAt": "x"})"));
    replies.insert("/cloud/api/brivelCloud/terms/decline",
                   ScriptedReply::json(200, R"({"success": true, "action": "Decline"})"));
    // Each pass checks again, because the previous successful answer took the terms down;
    // reporting a bottom of 0 marks the text read at once.
    for (const bool accept : {true, false}) {
        awaitTask(coordinator.checkStatus());
        ASSERT_TRUE(model.isPresented());
        model.reportTextBottom(0, 500);
        awaitTask(accept ? model.accept() : model.decline());
        EXPECT_FALSE(model.isPresented());
    }
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(declined, 1);
}
