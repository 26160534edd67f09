/*
 * Tests the version policy service, which asks the cloud versions API whether updates exist. From
 * the answer it sets the banner, logs events, shows alerts, and may ask the updater to check. The
 * fixture holds a clock value the service reads through a lambda, and an alert presenter that
 * records each alert and answers with a chosen button index. A restart helper rebuilds the
 * settings from their file and recreates both services. That is how the tests see the last prompt
 * time and the failure streak survive restarts.
 */
#include "BrivelGateway/Updates/GatewayVersionPolicyService.h"

#include "BrivelGateway/App/GatewayPrompts.h"
#include "BrivelGateway/Updates/GatewayUpdaterService.h"
#include "BrivelGateway/Settings/Settings.h"
#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/api/VersionsAPI/BrvVersionsAPI.h"
#include "KorUtils/PropertyWrappers/UserDefaults.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CloudTestEnvironment.h"
#include "tests/support/Eventually.h"
#include "tests/support/RecordingLogger.h"
#include "tests/support/TestHome.h"

#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Registers the cloud environment for this file's tests the same way, during static
// initialisation.
const auto* const gatewayVersionPolicyServiceTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

// The versions check carries a query string, so the handler and the request counter match it by
// prefix; the feed path is matched exactly.
const QByteArray policyCheckPath = "/cloud/api/versions/check?";
const QByteArray policyFeedPath = "/updates/latest.json";

// Serialises a versions-check response from the three flags in the API type's own JSON form, so
// the service parses it as it would a server answer.
ScriptedReply answer(bool critical, bool nonCritical, bool unsupportedOS)
{
    const BrvVersionCheckResponse response{critical, nonCritical, unsupportedOS};
    return ScriptedReply::json(200, QJsonDocument(response.toJson()).toJson(QJsonDocument::Compact));
}

// The reply used for a failed versions check; the failure test expects the error the client makes
// of this 503.
const ScriptedReply unreachable = ScriptedReply::json(503, "{}");

class GatewayVersionPolicyServiceTest : public ::testing::Test {
protected:
    TestHome home;
    QString defaultsFile = home.filePath(QStringLiteral("defaults.json"));
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<Settings> settings;
    GatewayPrompts prompts;
    RecordingLogger logger;
    std::unique_ptr<GatewayUpdaterService> updater;
    std::unique_ptr<GatewayVersionPolicyService> policy;
    // The clock starts here, and every step is written as seconds after it.
    const QDateTime launch = QDateTime(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc());
    QDateTime now = launch;
    ScriptedReply versionsReply = answer(false, false, false);
    QList<GatewayAlert> alerts;
    // The index the presenter returns. 1 picks the critical alert's second button, Later, and 0
    // picks Check for Updates….
    qsizetype chosenButton = 1;
    qsizetype firstRequest = 0;

    void SetUp() override
    {
        server().setHandler([this](const RecordedRequest& request) {
            if (request.target.startsWith(policyCheckPath))
                return versionsReply;
            if (request.target == policyFeedPath)
                return ScriptedReply::json(200, R"({"version": "2.3.4", "downloadPageUrl": "https://brivel.cloud/d"})");
            return ScriptedReply::json(404, "{}");
        });
        firstRequest = server().requests().size();
        // SetUp ends with restart, so each test begins with services built from its own new
        // defaults file.
        restart();
    }
    void TearDown() override { server().setHandler({}); }

    static ApiTestServer& server() { return CloudTestEnvironment::server(); }

    // What the next start of the application has: the settings read back from their file, new services.
    void restart(std::chrono::milliseconds checkInterval = GatewayVersionPolicyService::defaultCheckInterval)
    {
        // Services are destroyed before the settings and defaults they were built from, policy
        // first, so none outlives what it refers to.
        policy.reset();
        updater.reset();
        settings.reset();
        // A new UserDefaults on the same file reads back what the previous run wrote, which is how
        // values are seen to persist across restarts.
        defaults = std::make_unique<UserDefaults>(defaultsFile);
        settings = std::make_unique<Settings>(*defaults);
        GatewayUpdaterService::Options options;
        options.feedUrl = server().url(QString::fromLatin1(policyFeedPath));
        updater = std::make_unique<GatewayUpdaterService>(*settings, prompts, logger, options);
        updater->start();   // as the application starts it, before the policy
        policy = std::make_unique<GatewayVersionPolicyService>(std::make_shared<BrvVersionsAPI>(), *updater, *settings,
                                                               prompts, logger, [this] { return now; }, checkInterval);
        // The default presenter answers at once with chosenButton; the concurrency test replaces
        // it with one that waits.
        policy->setAlertPresenter([this](GatewayAlert alert) -> QCoro::Task<qsizetype> {
            alerts << alert;
            co_return chosenButton;
        });
    }
    void checkAt(QDateTime time)
    {
        now = std::move(time);
        // awaitTask runs the check coroutine until it finishes, alert included.
        awaitTask(policy->check(GatewayVersionPolicyService::scheduledTrigger));
    }
    qsizetype versionChecksAsked() const
    {
        qsizetype asked = 0;
        // Counts only versions checks since this test began, ignoring feed requests and earlier
        // tests' traffic.
        for (const RecordedRequest& request : server().requests().mid(firstRequest))
            asked += request.target.startsWith(policyCheckPath) ? 1 : 0;
        return asked;
    }
    QStringList details(GatewayLogAction action, const QString& key) const
    {
        QStringList found;
        for (const GatewayLogEvent& event : logger.eventsOf(action))
            found << event.details.value_or(QMap<QString, QString>()).value(key);
        return found;
    }
};

} // namespace

TEST_F(GatewayVersionPolicyServiceTest, TheAnswerSetsTheBannerWritesItsEventsAndPromptsOnlyForACriticalUpdate)
{
    // A banner present before each case. It is replaced by the critical or non-critical banner,
    // and it is cleared when the answer offers nothing new.
    const QString before = QStringLiteral("Update available: Brivel Gateway 9.9. Choose Check for Updates…");
    const struct {
        const char* name;
        ScriptedReply reply;
        std::optional<QString> banner;
        QString detected;
        GatewayLogLevel detectedLevel;
        QMap<QString, QString> flags;
        qsizetype prompts;
    } cases[] = {
        {"critical", answer(true, false, false), QStringLiteral("Critical update available. Choose Check for Updates… to get it."),
         "version_policy_critical_update_detected", GatewayLogLevel::warning,
         {{"critical", "true"}, {"nonCritical", "false"}, {"unsupportedOS", "false"}}, 1},
        {"critical and non-critical: critical only", answer(true, true, true),
         QStringLiteral("Critical update available. Choose Check for Updates… to get it."), "version_policy_critical_update_detected",
         GatewayLogLevel::warning, {{"critical", "true"}, {"nonCritical", "true"}, {"unsupportedOS", "true"}}, 1},
        {"non-critical", answer(false, true, false),
         QStringLiteral("A new Brivel Gateway version is available. Choose Check for Updates… to get it."),
         "version_policy_non_critical_update_detected", GatewayLogLevel::info,
         {{"critical", "false"}, {"nonCritical", "true"}, {"unsupportedOS", "false"}}, 0},
        {"only an unsupported system", answer(false, false, true), std::nullopt, "version_policy_no_update",
         GatewayLogLevel::debug, {{"critical", "false"}, {"nonCritical", "false"}, {"unsupportedOS", "true"}}, 0},
        {"nothing new", answer(false, false, false), std::nullopt, "version_policy_no_update", GatewayLogLevel::debug,
         {{"critical", "false"}, {"nonCritical", "false"}, {"unsupportedOS", "false"}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logger.clear();
        alerts.clear();
        // Each case starts with no prompt on record, so the critical case may prompt. It also
        // starts with a failure three days old, which a success must clear.
        settings->gatewayCriticalUpdatePromptLastShownAt = std::nullopt;
        settings->gatewayUpdatePolicyLastFailureAt = launch.addDays(-3);
        prompts.setUpdateBannerMessage(before);
        versionsReply = c.reply;
        const qsizetype asked = versionChecksAsked();
        // Each case checks one day later than the last, so the clock only moves forward.
        now = now.addDays(1);
        awaitTask(policy->check(GatewayVersionPolicyService::scheduledTrigger));

        EXPECT_EQ(prompts.updateBannerMessage(), c.banner);
        EXPECT_EQ(logger.actions(),
                  (QStringList{"version_policy_check_started", "version_policy_check_succeeded", c.detected}));
        QMap<QString, QString> succeeded = c.flags;
        succeeded.insert(QStringLiteral("trigger"), QStringLiteral("scheduled_24h"));
        const QList<GatewayLogEvent> events = logger.events();
        ASSERT_EQ(events.size(), 3);
        // The started event carries only the trigger, and the succeeded event adds the three flags
        // as "true" or "false". The detection event has no details, and its level rises with
        // importance: debug, info, then warning.
        EXPECT_EQ(events[0].details, (QMap<QString, QString>{{"trigger", "scheduled_24h"}}));
        EXPECT_EQ(events[1].details, succeeded);
        EXPECT_EQ(events[2].details, std::nullopt);
        EXPECT_EQ(events[2].level, c.detectedLevel);
        for (const GatewayLogEvent& event : events) {
            EXPECT_EQ(event.category, GatewayLogCategory::updater);
            EXPECT_EQ(event.timestamp, now);
            EXPECT_EQ(event.correlationId, std::nullopt);
            EXPECT_EQ(event.error, std::nullopt);
            EXPECT_EQ(event.eventId.size(), 36);
        }
        EXPECT_EQ(events[1].outcome, GatewayLogOutcome::succeeded);
        EXPECT_EQ(settings->gatewayUpdatePolicyLastSuccessAt.value(), now);
        // A success records now as the last success and clears the stored failure time.
        EXPECT_EQ(settings->gatewayUpdatePolicyLastFailureAt.value(), std::nullopt);
        EXPECT_EQ(alerts.size(), c.prompts);
        if (c.prompts) {
            // Only a critical answer prompts, and it shows the critical alert; critical also wins
            // over non-critical when both are set.
            EXPECT_EQ(alerts[0], GatewayVersionPolicyService::criticalUpdateAlert);
        }
        EXPECT_EQ(versionChecksAsked(), asked + 1);
    }
    EXPECT_EQ(GatewayVersionPolicyService::criticalUpdateAlert.messageText,
              QStringLiteral("Critical Update Available"));
    EXPECT_EQ(GatewayVersionPolicyService::criticalUpdateAlert.informativeText,
              QStringLiteral("A critical Brivel Gateway update is available. Getting it now is strongly recommended: "
                             "Check for Updates… shows where to download it."));
    EXPECT_EQ(GatewayVersionPolicyService::criticalUpdateAlert.buttons,
              (QStringList{"Check for Updates…", "Later"})) << "nothing installs here: the check shows the download page";
}

TEST_F(GatewayVersionPolicyServiceTest, TheCriticalPromptShowsAtMostEverySixHoursAcrossRestarts)
{
    // Every check in this test gets a critical answer, so only the six-hour rule decides whether a
    // prompt shows.
    versionsReply = answer(true, false, false);
    // A prompt shows when none has been shown, or when at least 21,600 seconds have passed since
    // the last. The third step restarts at 21,599 and stays silent, because the last-shown time
    // comes back from settings. The fifth step, at 43,199, is 21,600 + 21,599: one second short of
    // six hours after the fourth step's prompt.
    const struct {
        const char* name;
        qint64 secondsAfterLaunch;
        bool restartFirst;
        bool prompts;
        qsizetype chosen;
    } steps[] = {
        {"the first answer", 0, false, true, 1},
        {"a second later", 1, false, false, 1},
        {"a second short of six hours, after a restart", 21'599, true, false, 1},
        {"six hours on, after another restart", 21'600, true, true, 0},
        {"six hours after that prompt less a second", 43'199, false, false, 0},
    };
    qsizetype shown = 0;
    QDateTime lastShown;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.restartFirst)
            restart();
        // 1 answers Later and 0 answers Check for Updates…; only the fourth step's prompt asks the
        // updater to check.
        chosenButton = step.chosen;
        logger.clear();
        checkAt(launch.addSecs(step.secondsAfterLaunch));
        if (step.prompts) {
            ++shown;
            lastShown = now;
        }
        EXPECT_EQ(alerts.size(), shown);
        // The stored time changes only when a prompt shows, so it stays at the first prompt until
        // the fourth step.
        EXPECT_EQ(settings->gatewayCriticalUpdatePromptLastShownAt.value(), lastShown);
        // The banner and the event come with every critical answer.
        EXPECT_EQ(prompts.updateBannerMessage(), GatewayVersionPolicyService::criticalUpdateBanner);
        EXPECT_EQ(logger.eventsOf(GatewayLogAction::versionPolicyCriticalUpdateDetected).size(), 1);
        // "Check for Updates…" asks the updater for a check at once; "Later" does nothing more.
        const QStringList reasons = [&] {
            QStringList found;
            for (const GatewayLogEvent& event : logger.eventsOf(GatewayLogAction::updaterCheckRequested))
                found << event.details->value(QStringLiteral("reason"));
            return found;
        }();
        EXPECT_EQ(reasons, step.prompts && step.chosen == 0 ? QStringList{"critical_policy_prompt"} : QStringList{});
    }
    // Choosing Check for Updates… started an updater check that may still be running; waiting lets
    // it finish before teardown.
    ASSERT_TRUE(eventually([&] { return !updater->isChecking(); }));
}

TEST_F(GatewayVersionPolicyServiceTest, ThirtyDaysWithoutASuccessfulCheckWarnAtMostOnceADay)
{
    // One day in seconds; steps are placed at whole days plus or minus a second.
    constexpr qint64 day = 86'400;
    constexpr qint64 thirtyDays = 30 * day;
    const QString offline = GatewayVersionPolicyService::longOfflineBanner;
    const QString nonCritical = GatewayVersionPolicyService::nonCriticalUpdateBanner;
    // streakBegan is the stored failure time, set by the first failure of a streak and cleared by
    // a success. The warning comes once 30 days have passed since the last success, or since the
    // streak began when there was none. It repeats only a day after the last warning. The last
    // step shows this: it comes 30 days after the success at thirtyDays + day + 10, yet only 29
    // days and 10 seconds after the new streak began.
    const struct {
        const char* name;
        qint64 secondsAfterLaunch;
        bool restartFirst;
        bool succeeds;
        bool warns;
        std::optional<qint64> streakBegan;   // seconds after launch
        std::optional<QString> banner;
    } steps[] = {
        {"first launch without network", 0, false, false, false, 0, std::nullopt},
        {"a second short of thirty days", thirtyDays - 1, false, false, false, 0, std::nullopt},
        {"thirty days, after a restart", thirtyDays, true, false, true, 0, offline},
        {"a second short of a day later", thirtyDays + day - 1, false, false, false, 0, offline},
        {"a day later, after a restart", thirtyDays + day, true, false, true, 0, offline},
        {"a success ends the streak", thirtyDays + day + 10, false, true, false, std::nullopt, nonCritical},
        {"the next failure begins a new one and keeps the banner", thirtyDays + 2 * day, false, false, false,
         thirtyDays + 2 * day, nonCritical},
        {"thirty days after the success, counted from it", 2 * thirtyDays + day + 10, false, false, true,
         thirtyDays + 2 * day, offline},
    };
    qsizetype warnings = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.restartFirst)
            restart();
        // Successes answer non-critical, so a success visibly replaces the offline banner;
        // failures get the 503.
        versionsReply = step.succeeds ? answer(false, true, false) : unreachable;
        logger.clear();
        checkAt(launch.addSecs(step.secondsAfterLaunch));
        if (step.warns)
            ++warnings;

        EXPECT_EQ(settings->gatewayUpdatePolicyLastFailureAt.value(),
                  step.streakBegan ? std::optional(launch.addSecs(*step.streakBegan)) : std::nullopt);
        // No banner appears before the 30-day mark. Once set, the offline banner stays through
        // later failures and restarts, since the prompts object outlives them.
        EXPECT_EQ(prompts.updateBannerMessage(), step.banner);
        EXPECT_EQ(alerts.size(), warnings);
        EXPECT_EQ(logger.eventsOf(GatewayLogAction::versionPolicyOfflineWarningShown).size(), step.warns ? 1 : 0);
        if (step.warns) {
            EXPECT_EQ(alerts.last(), GatewayVersionPolicyService::longOfflineAlert);
            EXPECT_EQ(settings->gatewayOfflineUpdateWarningLastShownAt.value(), now);
            EXPECT_EQ(logger.eventsOf(GatewayLogAction::versionPolicyOfflineWarningShown)[0].level,
                      GatewayLogLevel::warning);
        }
        if (!step.succeeds) {
            const QList<GatewayLogEvent> failed = logger.eventsOf(GatewayLogAction::versionPolicyCheckFailed);
            ASSERT_EQ(failed.size(), 1);
            EXPECT_EQ(failed[0].level, GatewayLogLevel::warning);
            EXPECT_EQ(failed[0].outcome, GatewayLogOutcome::failed);
            EXPECT_EQ(failed[0].details, (QMap<QString, QString>{{"trigger", "scheduled_24h"}}));
            // This event alone carries the failure's own description.
            const GatewayLogError expected{QStringLiteral("GatewayVersionPolicyService"),
                                           GatewayLogError::redacting(BrvBadGatewayError(503)).code,
                                           QStringLiteral("The server is unreachable. Please try again later")};
            EXPECT_EQ(failed[0].error, expected);
        }
    }
    EXPECT_EQ(GatewayVersionPolicyService::longOfflineAlert.messageText, QStringLiteral("Unable to Check for Updates"));
    EXPECT_EQ(GatewayVersionPolicyService::longOfflineAlert.informativeText,
              QStringLiteral("Brivel Gateway was unable to check for updates for over 30 days. Please connect to the "
                             "internet so updates can be verified."));
    EXPECT_EQ(GatewayVersionPolicyService::longOfflineAlert.buttons, QStringList{"OK"});
}

TEST_F(GatewayVersionPolicyServiceTest, ACheckWhileAnotherRunsOrItsAlertIsOpenIsDroppedUnlogged)
{
    versionsReply = answer(true, false, false);
    // The promise stays unanswered, so the alert is open until the test resolves it.
    QPromise<qsizetype> answered;
    answered.start();
    policy->setAlertPresenter([&](GatewayAlert alert) -> QCoro::Task<qsizetype> {
        alerts << alert;
        co_return co_await answered.future();
    });

    // The first check runs until it waits on the network, so isChecking is already true when the
    // call returns.
    QCoro::Task<> first = policy->check(GatewayVersionPolicyService::launchTrigger);
    ASSERT_TRUE(policy->isChecking());
    // This check is dropped at once: it logs no start and sends no request, so awaitTask returns
    // without waiting.
    awaitTask(policy->check(GatewayVersionPolicyService::scheduledTrigger));   // while the request is out
    ASSERT_TRUE(eventually([&] { return alerts.size() == 1; }));
    // The first check is now suspended in its alert, and this one is dropped too; isChecking stays
    // true throughout.
    awaitTask(policy->check(GatewayVersionPolicyService::scheduledTrigger));   // while the alert is open
    EXPECT_TRUE(policy->isChecking());

    // Answering Later lets the first check finish without asking the updater for a check.
    answered.addResult(1);
    answered.finish();
    awaitTask(std::move(first));
    EXPECT_FALSE(policy->isChecking());
    // Only the launch check logged a start and sent a request, so both dropped checks left no
    // trace.
    EXPECT_EQ(details(GatewayLogAction::versionPolicyCheckStarted, QStringLiteral("trigger")), QStringList{"launch"});
    EXPECT_EQ(versionChecksAsked(), 1);
}

TEST_F(GatewayVersionPolicyServiceTest, StartChecksAtOnceAndThenAfterEachInterval)
{
    // A 5 ms interval makes the scheduled checks come quickly.
    restart(5ms);
    policy->start();
    // The second start is ignored, as the single launch trigger in the log shows.
    policy->start();
    ASSERT_TRUE(eventually([&] { return logger.eventsOf(GatewayLogAction::versionPolicyCheckSucceeded).size() >= 3; }));
    const QStringList triggers = details(GatewayLogAction::versionPolicyCheckStarted, QStringLiteral("trigger"));
    // The first check is logged as launch and each later one as scheduled_24h, whatever interval
    // was set.
    EXPECT_EQ(triggers.mid(0, 3), (QStringList{"launch", "scheduled_24h", "scheduled_24h"}));
    EXPECT_EQ(triggers.count(QStringLiteral("launch")), 1);
    policy.reset();   // the daily checks end with the service
}
