/*
 * Checks BrivelCloudStatusViewModel, which pings the cloud and turns the outcome into a status
 * line and a last-checked text. The fixture injects a clock lambda that returns the clock member,
 * so tests choose the check time. Every request is answered with the reply member, and pings()
 * counts only ping requests since SetUp. The tests cover the status before, during and after a
 * ping, the time text per locale, ignoring a ping asked while one runs, polling, and destroying
 * the model mid-ping.
 */
#include "BrivelGateway/App/BrivelCloudStatusViewModel.h"

#include "BrivelAPI/Common/NetworkSettings.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CloudTestEnvironment.h"
#include "tests/support/Eventually.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const auto* const brivelCloudStatusViewModelTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

const QByteArray ping = "/cloud/api/status/ping";

class BrivelCloudStatusViewModelTest : public ::testing::Test {
protected:
    // A fixed local time, so checkedTimeText gives a known text in every locale case.
    QDateTime clock = QDateTime(QDate(2026, 12, 12), QTime(14, 20), Qt::LocalTime);
    std::unique_ptr<BrivelCloudStatusViewModel> model =
        std::make_unique<BrivelCloudStatusViewModel>([this] { return clock; });
    ScriptedReply reply = ScriptedReply::json(200, "{}");
    qsizetype firstRequest = 0;

    void SetUp() override
    {
        NetworkSettings::setToken(std::nullopt);
        // reply is copied when each request arrives, so changing it between pings changes the next
        // answer.
        server().setHandler([this](const RecordedRequest&) { return reply; });
        firstRequest = server().requests().size();
    }
    void TearDown() override
    {
        model.reset();
        server().setHandler({});
    }
    static ApiTestServer& server() { return CloudTestEnvironment::server(); }
    qsizetype pings() const
    {
        qsizetype count = 0;
        for (const RecordedRequest& request : server().requests().mid(firstRequest))
            count += request.target == ping;
        return count;
    }
};

} // namespace

TEST_F(BrivelCloudStatusViewModelTest, TheStatusFollowsEachPing)
{
    // Before any ping the view model reports Unreachable and has no last-checked text.
    EXPECT_EQ(model->statusText(), QStringLiteral("Brivel Cloud Unreachable")) << "before any ping";
    EXPECT_EQ(model->lastCheckedText(), std::nullopt);

    QCoro::Task<> first = model->refresh();
    // The status switches to Checking as soon as the ping starts, before it is awaited.
    EXPECT_EQ(model->statusText(), QStringLiteral("Checking Brivel Cloud…"));
    awaitTask(std::move(first));
    EXPECT_EQ(model->statusText(), QStringLiteral("Connected to Brivel Cloud"));
    EXPECT_EQ(model->lastCheckedAt(), clock);
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    // On success, the text is "Last checked " followed by checkedTimeText for the injected clock.
    EXPECT_EQ(model->lastCheckedText(locale),
              QStringLiteral("Last checked ") + BrivelCloudStatusViewModel::checkedTimeText(clock, locale));

    // The next ping fails with 503, thirty seconds later.
    reply = ScriptedReply::json(503, "");
    clock = clock.addSecs(30);
    QCoro::Task<> second = model->refresh();
    EXPECT_EQ(model->statusText(), QStringLiteral("Checking Brivel Cloud…")) << "though the last one was online";
    awaitTask(std::move(second));
    EXPECT_EQ(model->statusText(), QStringLiteral("Brivel Cloud Unreachable"));
    EXPECT_EQ(model->lastCheckedAt(), clock);
    // After a failure, lastCheckedAt still advances, but lastCheckedText shows the error in place
    // of the time.
    EXPECT_EQ(model->lastCheckedText(), QStringLiteral("Brivel Cloud answered with an error (503)."));
}

TEST_F(BrivelCloudStatusViewModelTest, ThePingTimeIsShownInTheLocalesOrder)
{
    const struct {
        QLocale locale;
        QString expected;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("Dec 12, 2:20 PM")},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), QStringLiteral("12 Dec, 14:20")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // US English gives the month first and a 12-hour time, and UK English gives the day first
        // and a 24-hour time.
        EXPECT_EQ(BrivelCloudStatusViewModel::checkedTimeText(clock, c.locale), c.expected);
    }
}

TEST_F(BrivelCloudStatusViewModelTest, APingAskedWhileOneRunsDoesNothing)
{
    QCoro::Task<> first = model->refresh();
    // Asked while the first ping runs, this returns without sending, so only one ping is counted.
    awaitTask(model->refresh());
    awaitTask(std::move(first));
    EXPECT_EQ(pings(), 1);
}

TEST_F(BrivelCloudStatusViewModelTest, PollingPingsAtOnceThenAfterEachInterval)
{
    model->startPolling(10ms);
    model->startPolling(10ms);   // changes nothing
    // The first ping starts at once, and reaching three pings shows that further pings follow at
    // the interval.
    EXPECT_TRUE(model->isChecking()) << "the first ping starts at once";
    ASSERT_TRUE(eventually([&] { return pings() >= 3; }));
}

TEST_F(BrivelCloudStatusViewModelTest, DestroyingTheViewModelLeavesNothingToResumeIntoIt)
{
    reply.delay = 500ms;   // the reply comes after the view model is gone
    QCoro::Task<> running = model->refresh();
    ASSERT_TRUE(eventually([&] { return pings() == 1; }));
    model.reset();
    // The task is awaited to its end after the model is gone, and the test expects this to finish
    // with nothing further to check.
    awaitTask(std::move(running));
}
