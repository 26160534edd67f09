/*
 * Builds the gateway's update services against a scripted local HTTP server and checks how
 * GatewayUpdatePresentation joins them to the app. It covers the start order of updater and
 * version policy, a manual check that opens a single reused dialog, and the critical-version alert
 * whose answer decides whether a check follows. The fixture puts settings on a defaults file in
 * the test home. The updater gets the scripted feed and running version 2.3.4, the policy sits on
 * the updater, and the presentation sits on both, with AnsweringAlerts answering its alerts.
 * Results are read from the recording logger and from the visible top-level windows.
 */
#include "BrivelGateway/Shell/GatewayUpdatePresentation.h"

#include "BrivelGateway/App/GatewayAlerts.h"
#include "BrivelGateway/App/GatewayPrompts.h"
#include "BrivelGateway/Updates/GatewayUpdateCheckViewModel.h"
#include "BrivelGateway/Updates/GatewayUpdaterService.h"
#include "BrivelGateway/Updates/GatewayVersionPolicyService.h"
#include "BrivelGateway/Settings/Settings.h"
#include "BrivelAPI/api/VersionsAPI/BrvVersionsAPI.h"
#include "KorUtils/PropertyWrappers/UserDefaults.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CloudTestEnvironment.h"
#include "tests/support/Eventually.h"
#include "tests/support/RecordingLogger.h"
#include "tests/support/TestHome.h"

#include <QApplication>
#include <QJsonDocument>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Registered once for the whole test program; every test shares the single scripted server it
// offers through server().
const auto* const gatewayUpdatePresentationTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

const QByteArray presentationCheckPath = "/cloud/api/versions/check?";
const QByteArray presentationFeedPath = "/updates/latest.json";

// Turns a critical flag into a 200 JSON reply shaped like the versions API response, with the
// other two fields false.
ScriptedReply versionAnswer(bool critical)
{
    const BrvVersionCheckResponse response{critical, false, false};
    return ScriptedReply::json(200, QJsonDocument(response.toJson()).toJson(QJsonDocument::Compact));
}

// Answers every alert at once with the button the test chose.
class AnsweringAlerts final : public GatewayAlerts {
public:
    // Records the alert and returns the chosen button index at once, with no modal shown.
    int runModal(const Alert& alert) override
    {
        alerts << alert;
        return chosen;
    }
    void showAbout(const QString&, const QString&) override {}

    QList<Alert> alerts;
    // Index of the button that counts as pressed, 0 unless a test sets it.
    int chosen = 0;
};

// Members are built in declaration order and destroyed in reverse, so the services go before the
// settings, prompts and logger they hold references to.
class GatewayUpdatePresentationTest : public ::testing::Test {
protected:
    TestHome home;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    Settings settings{defaults};
    GatewayPrompts prompts;
    RecordingLogger logger;
    AnsweringAlerts alerts;
    ScriptedReply versionsReply = versionAnswer(false);
    std::unique_ptr<GatewayUpdaterService> updater;
    std::unique_ptr<GatewayVersionPolicyService> policy;
    std::unique_ptr<GatewayUpdatePresentation> presentation;

    void SetUp() override
    {
        // Version checks are matched by prefix because they carry a query. The feed offers 2.4.0,
        // newer than the running 2.3.4, and any other path gets 404. The handler captures this, so
        // TearDown clears it before the fixture dies.
        server().setHandler([this](const RecordedRequest& request) {
            if (request.target.startsWith(presentationCheckPath))
                return versionsReply;
            if (request.target == presentationFeedPath)
                return ScriptedReply::json(200, R"({"version": "2.4.0", "downloadPageUrl": "https://brivel.cloud/d"})");
            return ScriptedReply::json(404, "{}");
        });
        // With automatic checks off, the log holds only the checks each test starts.
        settings.gatewayAutomaticallyChecksForUpdates = false;   // only the checks a test asks for
        GatewayUpdaterService::Options options;
        options.feedUrl = server().url(QString::fromLatin1(presentationFeedPath));
        options.runningVersion = QStringLiteral("2.3.4");
        updater = std::make_unique<GatewayUpdaterService>(settings, prompts, logger, options);
        policy = std::make_unique<GatewayVersionPolicyService>(std::make_shared<BrvVersionsAPI>(), *updater, settings,
                                                               prompts, logger);
        presentation = std::make_unique<GatewayUpdatePresentation>(*updater, *policy, alerts);
    }
    void TearDown() override
    {
        // Both services must have finished checking before teardown, so no reply arrives for a
        // service that is gone.
        EXPECT_TRUE(eventually([this] { return !policy->isChecking() && !updater->isChecking(); }));
        // The presentation goes first, since it refers to the updater, the policy and the alerts.
        presentation.reset();
        server().setHandler({});
    }

    static ApiTestServer& server() { return CloudTestEnvironment::server(); }

    // Adds one entry per updaterCheckRequested event. An event without details or without a reason
    // adds an empty string.
    QStringList reasons() const
    {
        QStringList found;
        for (const GatewayLogEvent& event : logger.eventsOf(GatewayLogAction::updaterCheckRequested))
            found << event.details.value_or(QMap<QString, QString>()).value(QStringLiteral("reason"));
        return found;
    }
    // Update dialogs are found by their window title among the shown top-level windows.
    static QList<QWidget*> visibleUpdateDialogs()
    {
        QList<QWidget*> found;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->windowTitle() == QStringLiteral("Software Update"))
                found << window;
        }
        return found;
    }
};

} // namespace

TEST_F(GatewayUpdatePresentationTest, TheStartStartsTheUpdaterBeforeTheVersionPolicy)
{
    presentation->delegateOptions().startUpdateServices();

    EXPECT_TRUE(updater->hasStarted());
    // The log order shows the updater started before the policy began its check.
    EXPECT_EQ(logger.actions(), (QStringList{"updater_started", "version_policy_check_started"}));
}

TEST_F(GatewayUpdatePresentationTest, TheUsersCheckReachesTheUpdaterAndShowsOneDialog)
{
    const AppDelegate::Options options = presentation->delegateOptions();
    options.checkForUpdates(AppDelegate::manualUpdateReason);

    // The manual reason is logged as "manual_menu".
    EXPECT_EQ(reasons(), QStringList{"manual_menu"});
    QWidget* const dialog = presentation->dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(visibleUpdateDialogs(), QList<QWidget*>{dialog});

    // A second request logs a second check but reuses the dialog instead of opening another.
    options.checkForUpdates(AppDelegate::manualUpdateReason);
    EXPECT_EQ(reasons(), (QStringList{"manual_menu", "manual_menu"}));
    EXPECT_EQ(presentation->dialog(), dialog) << "the open dialog is brought forward";
    EXPECT_EQ(visibleUpdateDialogs(), QList<QWidget*>{dialog});

    ASSERT_TRUE(eventually([this] { return !updater->isChecking(); }));
    // With the feed at 2.4.0 and the app at 2.3.4, the finished check reports an update.
    EXPECT_EQ(updater->updateCheck()->state(), GatewayUpdateCheckViewModel::State::updateAvailable);
    // Closing the dialog leaves no visible update dialog.
    dialog->close();
    EXPECT_TRUE(visibleUpdateDialogs().isEmpty());
}

TEST_F(GatewayUpdatePresentationTest, TheCriticalAlertGoesThroughTheAlertsAndItsAnswerComesBack)
{
    // Button 0, "Check for Updates…", starts a check with reason critical_policy_prompt and shows
    // the dialog. Button 1, "Later", starts none.
    const struct {
        const char* name;
        int chosen;
        QStringList reasons;
        bool dialog;
    } cases[] = {
        {"Check for Updates…", 0, {"critical_policy_prompt"}, true},
        {"Later", 1, {}, false},
    };
    // Every case gets a critical answer from the versions API.
    versionsReply = versionAnswer(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case clears the alert record, the log and the last-shown time, and sets its own
        // button, so nothing carries over from the case before.
        alerts.alerts.clear();
        alerts.chosen = c.chosen;
        logger.clear();
        settings.gatewayCriticalUpdatePromptLastShownAt = std::nullopt;

        // The scheduled check is awaited to its end, so the alert was raised and answered before
        // the asserts.
        awaitTask(policy->check(GatewayVersionPolicyService::scheduledTrigger));

        ASSERT_EQ(alerts.alerts.size(), 1);
        EXPECT_EQ(alerts.alerts.first(), GatewayVersionPolicyService::criticalUpdateAlert);
        EXPECT_EQ(alerts.alerts.first().style, QMessageBox::Warning);
        EXPECT_EQ(reasons(), c.reasons);
        EXPECT_EQ(visibleUpdateDialogs().size(), c.dialog ? 1 : 0);
        // Open dialogs are closed, so the next case counts only its own.
        ASSERT_TRUE(eventually([this] { return !updater->isChecking(); }));
        for (QWidget* dialog : visibleUpdateDialogs())
            dialog->close();
    }
}
