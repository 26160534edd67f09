/*
 * Tests the model that fetches the signed-in user's cloud storage allowance and use, against a
 * scripted server shared by the whole test program. Each test signs in as user 42 with token A,
 * answers the storage path with the current reply and other paths with 404, and counts requests
 * only from where the server's log stood at SetUp. The tests cover keeping the last good figures
 * on failure, sending nothing without a token, one request for overlapping refreshes, dropping a
 * reply once the session changed, polling, and destroying the model mid-request.
 */
#include "BrivelGateway/Dashboard/BrivelCloudStorageLimitViewModel.h"

#include "BrivelAPI/Common/NetworkSettings.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CloudTestEnvironment.h"
#include "tests/support/Eventually.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using CloudStorageUsage = BrivelCloudStorageLimitViewModel::StorageUsage;

// gtest finds this overload by argument lookup and prints the two figures in failure messages
// instead of raw bytes.
void PrintTo(const CloudStorageUsage& usage, std::ostream* out)
{
    *out << "{allowance " << usage.allowanceInKb << " KB, used " << usage.usedInKb << " KB}";
}

namespace {

// Registered during static initialisation, so the shared server runs before any test; the pointer
// only keeps the call.
const auto* const brivelCloudStorageLimitViewModelTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

// The path names user 42, matching the user ID set in SetUp.
const QByteArray storage = "/cloud/api/user/42/brivelcloud/storage";

ScriptedReply storageReply(const char* allowance, const char* used)
{
    // The figures are pasted in as raw JSON numbers, so a text like "524288.5" yields a fractional
    // value.
    return ScriptedReply::json(
        200, QStringLiteral(R"({"allowanceInKb": %1, "usedBrivelCloudDataInKb": %2})").arg(allowance, used).toUtf8());
}

ScriptedReply dropped()
{
    ScriptedReply reply;
    reply.fault = ScriptedReply::Fault::closeWithoutReply;
    return reply;
}

class BrivelCloudStorageLimitViewModelTest : public ::testing::Test {
protected:
    std::unique_ptr<BrivelCloudStorageLimitViewModel> model = std::make_unique<BrivelCloudStorageLimitViewModel>();
    // 10485760 KB is 10 × 1048576 and 2621440 KB is 2.5 × 1048576, the figures checked after the
    // first good reply.
    ScriptedReply reply = storageReply("10485760", "2621440");
    qsizetype firstRequest = 0;

    void SetUp() override
    {
        NetworkSettings::setToken(QStringLiteral("token-A"));
        NetworkSettings::setUserId(42);
        server().setHandler([this](const RecordedRequest& request) {
            // reply is read through this on each request, so a test can change it between
            // refreshes.
            return request.target == storage ? reply : ScriptedReply::json(404, "{}");
        });
        // Requests left in the log by earlier tests are skipped from this index on.
        firstRequest = server().requests().size();
    }
    void TearDown() override
    {
        model.reset();
        // The handler captures this fixture, so it is cleared before the fixture is destroyed.
        server().setHandler({});
    }
    static ApiTestServer& server() { return CloudTestEnvironment::server(); }
    qsizetype storageRequests() const { return server().restTargets(firstRequest).count(storage); }
};

} // namespace

TEST_F(BrivelCloudStorageLimitViewModelTest, AReplySetsTheFiguresAndAFailureKeepsThem)
{
    EXPECT_EQ(model->storageUsage(), CloudStorageUsage{}) << "zero before any reply";

    bool wasLoading = false;
    // Records whether any change notification saw the model loading.
    QObject::connect(model.get(), &BrivelCloudStorageLimitViewModel::changed, model.get(),
                     [&] { wasLoading = wasLoading || model->isLoading(); });
    awaitTask(model->refresh());
    EXPECT_TRUE(wasLoading) << "while the request was in flight";
    EXPECT_EQ(model->storageUsage(), (CloudStorageUsage{10485760, 2621440}));
    EXPECT_EQ(model->lastError(), std::nullopt);
    EXPECT_FALSE(model->isLoading());
    const QList<RecordedRequest> sent = server().requests().mid(firstRequest);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().method, "GET");
    // The token goes out as the whole Authorization value, with no scheme in front.
    EXPECT_EQ(sent.first().header("Authorization"), "token-A");

    const struct {
        const char* name;
        ScriptedReply reply;
    } failures[] = {
        {"a server error", ScriptedReply::json(503, "")},
        {"a reply without the use", ScriptedReply::json(200, R"({"allowanceInKb": 5})")},
        {"no reply at all", dropped()},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.name);
        reply = c.reply;
        awaitTask(model->refresh());
        EXPECT_EQ(model->storageUsage(), (CloudStorageUsage{10485760, 2621440})) << "the last good figures stay";
        ASSERT_TRUE(model->lastError());
        EXPECT_FALSE(model->lastError()->isEmpty());
        EXPECT_FALSE(model->isLoading());
    }

    // A fractional use survives, so the figures are not held as integers.
    reply = storageReply("2097152", "524288.5");
    awaitTask(model->refresh());
    EXPECT_EQ(model->storageUsage(), (CloudStorageUsage{2097152, 524288.5}));
    EXPECT_EQ(model->lastError(), std::nullopt) << "a good reply clears the error";
}

TEST_F(BrivelCloudStorageLimitViewModelTest, WithoutATokenTheFiguresAreZeroAndTheCloudIsNotAsked)
{
    // A good refresh and then a failing one leave figures and an error in place to check the
    // sign-out against.
    awaitTask(model->refresh());
    reply = ScriptedReply::json(500, "{}");
    awaitTask(model->refresh());
    ASSERT_TRUE(model->lastError());
    const qsizetype asked = storageRequests();

    // Signed out: the refresh clears figures and error, never reports loading and sends no
    // request.
    NetworkSettings::setToken(std::nullopt);
    bool everLoading = false;
    QObject::connect(model.get(), &BrivelCloudStorageLimitViewModel::changed, model.get(),
            [&] { everLoading = everLoading || model->isLoading(); });
    awaitTask(model->refresh());
    EXPECT_EQ(model->storageUsage(), CloudStorageUsage{});
    EXPECT_EQ(model->lastError(), std::nullopt);
    EXPECT_FALSE(everLoading);
    EXPECT_EQ(storageRequests(), asked);

    NetworkSettings::setToken(QString());
    reply = storageReply("1", "0");
    awaitTask(model->refresh());
    // An empty token is distinct from no token and still sends the request.
    EXPECT_EQ(storageRequests(), asked + 1) << "an empty token still counts as signed in";
}

TEST_F(BrivelCloudStorageLimitViewModelTest, RefreshesAskedWhileOneRunsSendNothingMore)
{
    reply.delay = 200ms;
    QCoro::Task<> first = model->refresh();
    // The second starts before the token is read and the third while the request is in flight; all
    // three end after one request.
    QCoro::Task<> second = model->refresh();   // before the token is read
    ASSERT_TRUE(eventually([&] { return model->isLoading(); }));
    QCoro::Task<> third = model->refresh();    // while the request is in flight
    awaitTask(std::move(second));
    awaitTask(std::move(third));
    awaitTask(std::move(first));
    EXPECT_EQ(storageRequests(), 1);

    awaitTask(model->refresh());
    EXPECT_EQ(storageRequests(), 2) << "the next one after it ended is sent";
}

TEST_F(BrivelCloudStorageLimitViewModelTest, AReplyForASessionThatEndedMeanwhileIsDropped)
{
    reply.delay = 300ms;
    QCoro::Task<> running = model->refresh();
    ASSERT_TRUE(eventually([&] { return storageRequests() == 1; }));
    // Signing out while the request is in flight makes the model drop its reply.
    NetworkSettings::setToken(std::nullopt);
    awaitTask(std::move(running));
    EXPECT_EQ(model->storageUsage(), CloudStorageUsage{}) << "the signed-out account's figures never show";
    EXPECT_FALSE(model->isLoading());

    NetworkSettings::setToken(QStringLiteral("token-A"));
    running = model->refresh();
    ASSERT_TRUE(eventually([&] { return storageRequests() == 2; }));
    // The token changes while the request is in flight, so the model asks again with token B and
    // shows that reply.
    NetworkSettings::setToken(QStringLiteral("token-B"));
    reply = storageReply("300", "100");
    reply.delay = 0ms;
    awaitTask(std::move(running));
    EXPECT_EQ(model->storageUsage(), (CloudStorageUsage{300, 100})) << "asked again for the session stored now";
    const QList<RecordedRequest> sent = server().requests().mid(firstRequest);
    EXPECT_EQ(sent.last().header("Authorization"), "token-B");
}

TEST_F(BrivelCloudStorageLimitViewModelTest, PollingRefreshesAtOnceThenAfterEachInterval)
{
    model->startPolling(20ms);
    // A second start keeps the running 20 ms interval; three requests mean one at once and two
    // after intervals.
    model->startPolling(1ms);   // changes nothing
    ASSERT_TRUE(eventually([&] { return storageRequests() >= 3; }));
}

TEST_F(BrivelCloudStorageLimitViewModelTest, DestroyingTheModelLeavesNothingToResumeIntoIt)
{
    reply.delay = 300ms;
    QCoro::Task<> running = model->refresh();
    ASSERT_TRUE(eventually([&] { return storageRequests() == 1; }));
    // The model is destroyed mid-request; the running task must still finish without touching it.
    model.reset();
    awaitTask(std::move(running));
}
