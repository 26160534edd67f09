/*
 * Tests the updater service against a shared local test server. It starts the updater and runs
 * background and user checks, then inspects the results from four places. These are the requests
 * the server recorded, the events the logger recorded, the banner text held by the prompts object,
 * and the state of the update-check view model the service exposes. The fixture's handler answers
 * only the feed path, with a reply each test may swap, and answers everything else with 404.
 * Because the server is shared across tests, request counts are taken relative to a count captured
 * in SetUp or just before each case.
 */
#include "BrivelGateway/Updates/GatewayUpdaterService.h"

#include "BrivelGateway/App/GatewayPrompts.h"
#include "BrivelGateway/Updates/GatewayUpdateFeed.h"
#include "BrivelGateway/Updates/GatewayUpdateFeedError.h"
#include "BrivelGateway/Updates/GatewayUpdateItem.h"
#include "BrivelGateway/Settings/Settings.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "KorUtils/PropertyWrappers/UserDefaults.h"

#include "tests/support/CloudTestEnvironment.h"
#include "tests/support/Eventually.h"
#include "tests/support/RecordingLogger.h"
#include "tests/support/TestHome.h"

#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Registers the cloud test environment for the whole program; keeping the returned pointer in a
// namespace-scope constant makes the registration run during static initialisation.
const auto* const gatewayUpdaterServiceTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

// The handler compares request targets with this exact path, and the default feed URL is built
// from it.
const QByteArray feedPath = "/updates/linux/latest.json";

// The release-notes URL repeats the version. A display version written with JSON escapes such as
// \n stays escaped in the document, so the parsed value holds real whitespace.
QByteArray feed(const char* version, const char* displayVersion = "2.4 (58)")
{
    return QStringLiteral(R"({"version": "%1", "displayVersion": "%2",
        "releaseNotesUrl": "https://brivel.cloud/gateway/releases/%1",
        "downloadPageUrl": "https://brivel.cloud/gateway/download"})")
        .arg(QString::fromUtf8(version), QString::fromUtf8(displayVersion))
        .toUtf8();
}

// The banner of a found release.
QString banner(const char* shownVersion)
{
    // The exact banner the service writes for a found release. The shown version is the trimmed
    // display version, or the version when that is blank or absent.
    return QStringLiteral("Update available: Brivel Gateway %1. Choose Check for Updates…")
        .arg(QString::fromUtf8(shownVersion));
}

class GatewayUpdaterServiceTest : public ::testing::Test {
protected:
    TestHome home;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    Settings settings{defaults};
    GatewayPrompts prompts;
    RecordingLogger logger;
    QList<QUrl> opened;
    // Every test starts with a 200 reply offering 2.4.0, newer than the running version; a test
    // replaces it before building a service to serve another document.
    ScriptedReply feedReply = ScriptedReply::json(200, feed("2.4.0"));
    qsizetype firstRequest = 0;

    void SetUp() override
    {
        // The handler captures this and reads feedReply when each request arrives, so later
        // assignments take effect. TearDown clears the handler so it never outlives the fixture it
        // points into.
        server().setHandler([this](const RecordedRequest& request) {
            return request.target == feedPath ? feedReply : ScriptedReply::json(404, "{}");
        });
        // The shared server keeps requests from earlier tests, and requests() returns only those
        // recorded after this index.
        firstRequest = server().requests().size();
    }
    void TearDown() override { server().setHandler({}); }

    static ApiTestServer& server() { return CloudTestEnvironment::server(); }
    QList<RecordedRequest> requests() const { return server().requests().mid(firstRequest); }

    // The running version is the test bundle's, 2.3.4.
    std::unique_ptr<GatewayUpdaterService> updater(QUrl feedUrl = server().url(QString::fromLatin1(feedPath)))
    {
        // The options carry the feed address and the recording opener. The running version is left
        // unset, so the service uses its own.
        GatewayUpdaterService::Options options;
        options.feedUrl = std::move(feedUrl);
        options.urlOpener = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        return std::make_unique<GatewayUpdaterService>(settings, prompts, logger, options);
    }
    static void waitForCheck(const GatewayUpdaterService& service)
    {
        // ASSERT inside a helper only returns from the helper, so a timed-out wait records a
        // failure while the calling test goes on.
        ASSERT_TRUE(eventually([&] { return !service.isChecking(); }));
    }
    QStringList reasons(GatewayLogAction action) const
    {
        QStringList found;
        // An event without details or without a reason key adds a default-constructed string, so
        // the list always has one entry per event.
        for (const GatewayLogEvent& event : logger.eventsOf(action))
            found << event.details.value_or(QMap<QString, QString>()).value(QStringLiteral("reason"));
        return found;
    }
};

} // namespace

TEST_F(GatewayUpdaterServiceTest, StartLogsOnceAndChecksInTheBackgroundWhenAutomaticChecksAreOn)
{
    EXPECT_TRUE(settings.gatewayAutomaticallyChecksForUpdates.value());   // on unless the user turned it off
    // Both settings run in one fixture, so logs, banner and the request baseline are reset at the
    // top of each iteration.
    for (const bool automatic : {true, false}) {
        SCOPED_TRACE(automatic ? "automatic checks on" : "automatic checks off");
        logger.clear();
        prompts.setUpdateBannerMessage(std::nullopt);
        const qsizetype before = server().requests().size();
        settings.gatewayAutomaticallyChecksForUpdates = automatic;
        const auto service = updater();
        QSignalSpy dialog(service.get(), &GatewayUpdaterService::updateCheckShown);
        service->start();
        // start is called twice to show the second call does nothing: one updater_started event
        // and, with automatic checks on, one request.
        service->start();
        waitForCheck(*service);

        EXPECT_TRUE(service->hasStarted());
        const QStringList expected = automatic ? QStringList{"updater_started", "updater_check_requested"}
                                               : QStringList{"updater_started"};
        EXPECT_EQ(logger.actions(), expected);
        EXPECT_EQ(reasons(GatewayLogAction::updaterCheckRequested),
                  automatic ? QStringList{"startup_background"} : QStringList{});
        for (const GatewayLogEvent& event : logger.events()) {
            EXPECT_EQ(event.level, GatewayLogLevel::info);
            EXPECT_EQ(event.category, GatewayLogCategory::updater);
            EXPECT_EQ(event.outcome, GatewayLogOutcome::started);
            // Every event must carry an identifier of 36 characters; only the length is checked.
            EXPECT_EQ(event.eventId.size(), 36);
        }
        // With automatic checks on, the background check sends exactly one feed request and sets
        // the banner from the default 2.4.0 reply. With them off, start sends nothing and the
        // banner stays unset.
        EXPECT_EQ(server().requests().size() - before, automatic ? 1 : 0);
        EXPECT_EQ(prompts.updateBannerMessage(), automatic ? std::optional(banner("2.4 (58)")) : std::nullopt);
        EXPECT_EQ(dialog.size(), 0);   // a background check shows no dialog
    }
}

TEST_F(GatewayUpdaterServiceTest, UserChecksStartTheUpdaterFirstAndShowTheirDialog)
{
    settings.gatewayAutomaticallyChecksForUpdates = false;
    const auto service = updater();
    QSignalSpy dialog(service.get(), &GatewayUpdaterService::updateCheckShown);
    // A user check made before start starts the service itself first, so the log begins with
    // updater_started. The view model is already in the checking state when the call returns,
    // before the request completes.
    service->checkForUpdates(GatewayUpdaterService::manualMenuReason);
    EXPECT_EQ(service->updateCheck()->state(), GatewayUpdateCheckViewModel::State::checking);
    waitForCheck(*service);
    // start after a user check has already started the service logs nothing more, as the three
    // expected actions show.
    service->start();
    service->checkForUpdates(GatewayUpdaterService::manualMenuReason);
    waitForCheck(*service);

    EXPECT_EQ(logger.actions(), (QStringList{"updater_started", "updater_check_requested", "updater_check_requested"}));
    EXPECT_EQ(reasons(GatewayLogAction::updaterCheckRequested), (QStringList{"manual_menu", "manual_menu"}));
    // Each user check emits updateCheckShown, even with automatic checks off.
    EXPECT_EQ(dialog.size(), 2);
    EXPECT_EQ(requests().size(), 2);
    GatewayUpdateCheckViewModel& check = *service->updateCheck();
    EXPECT_EQ(check.state(), GatewayUpdateCheckViewModel::State::updateAvailable);
    EXPECT_EQ(check.displayVersion(), QStringLiteral("2.4 (58)"));
    // The found release's page opens through the injected opener, exactly once.
    EXPECT_TRUE(check.openDownloadPage());
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://brivel.cloud/gateway/download"))});
}

TEST_F(GatewayUpdaterServiceTest, AUserCheckDuringABackgroundCheckJoinsIt)
{
    const auto service = updater();
    service->start();
    // Automatic checks are on by default, so start begins a background check at once and
    // isChecking is already true.
    ASSERT_TRUE(service->isChecking());
    // The user check arrives while the background request is out. It is logged with its own reason
    // but sends no second request, and the view model takes the shared result.
    service->checkForUpdates(GatewayUpdaterService::criticalPolicyPromptReason);
    waitForCheck(*service);

    EXPECT_EQ(reasons(GatewayLogAction::updaterCheckRequested),
              (QStringList{"startup_background", "critical_policy_prompt"}));
    EXPECT_EQ(requests().size(), 1);
    EXPECT_EQ(service->updateCheck()->state(), GatewayUpdateCheckViewModel::State::updateAvailable);
}

TEST_F(GatewayUpdaterServiceTest, OnlyANewerReleaseSetsTheBannerOverWhateverWasThere)
{
    using State = GatewayUpdateCheckViewModel::State;
    // A banner already present before each check; it must survive any feed that is not newer.
    const QString policyBanner = QStringLiteral("Critical update available. Install update now.");
    const struct {
        const char* name;
        QByteArray document;
        std::optional<QString> banner;
        State state;
    } cases[] = {
        {"a newer patch", feed("2.3.5"), banner("2.4 (58)"), State::updateAvailable},
        {"newer by number, not by text", feed("2.10"), banner("2.4 (58)"), State::updateAvailable},
        {"a blank display version shows the version", feed("3.0", " \\n "), banner("3.0"), State::updateAvailable},
        {"the display version trimmed", feed("3.0", " 3.0 beta\\n"), banner("3.0 beta"), State::updateAvailable},
        {"no display version", R"({"version": "3.0", "downloadPageUrl": "https://brivel.cloud/d"})", banner("3.0"),
         State::updateAvailable},
        {"the running version", feed("2.3.4"), policyBanner, State::upToDate},
        {"the running version written longer", feed("2.3.4.0"), policyBanner, State::upToDate},
        {"an older one", feed("2.3"), policyBanner, State::upToDate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logger.clear();
        prompts.setUpdateBannerMessage(policyBanner);
        // The handler reads feedReply at request time, so it is set before the service is built
        // and asked to check.
        feedReply = ScriptedReply::json(200, c.document);
        const auto service = updater();
        service->checkForUpdates(GatewayUpdaterService::manualMenuReason);
        waitForCheck(*service);
        EXPECT_EQ(prompts.updateBannerMessage(), c.banner);
        EXPECT_EQ(service->updateCheck()->state(), c.state);
        // Finding the running or an older version is a successful check, so no failure is logged.
        EXPECT_TRUE(logger.eventsOf(GatewayLogAction::updaterCheckFailed).isEmpty());
    }
}

TEST_F(GatewayUpdaterServiceTest, AFeedThatCannotBeReadIsOneFailedCheckAndNoBanner)
{
    using Kind = GatewayUpdateFeedError::Kind;
    // The domain the feed reader reports for its own errors; HTTP status failures carry the cloud
    // client's domain instead.
    const QString feedError = QStringLiteral("BrivelGateway.GatewayUpdateFeedError");
    const QUrl onServer = server().url(QString::fromLatin1(feedPath));
    // The cases fall into four groups. Documents the reader rejects give malformedDocument,
    // including download or notes URLs that are not https. Versions it cannot parse, even with a
    // "v" prefix or suffix, give versionUnreadable. Bad HTTP results, such as a 200 carrying HTML,
    // are reported with the status code. Addresses refused before any request need no reply.
    const struct {
        const char* name;
        QUrl feedUrl;
        ScriptedReply reply;
        QString domain;
        std::optional<qint64> code;   // none: whatever the cloud client gives
        bool requested;
    } cases[] = {
        {"not JSON", onServer, ScriptedReply::json(200, "{\"version\": "), feedError, qint64(Kind::malformedDocument),
         true},
        {"not an object", onServer, ScriptedReply::json(200, "[]"), feedError, qint64(Kind::malformedDocument), true},
        {"no version", onServer, ScriptedReply::json(200, R"({"downloadPageUrl": "https://brivel.cloud/d"})"),
         feedError, qint64(Kind::malformedDocument), true},
        {"a version that is a number", onServer,
         ScriptedReply::json(200, R"({"version": 3, "downloadPageUrl": "https://brivel.cloud/d"})"), feedError,
         qint64(Kind::malformedDocument), true},
        {"no download page", onServer, ScriptedReply::json(200, R"({"version": "3.0"})"), feedError,
         qint64(Kind::malformedDocument), true},
        {"a download page that is not a web page", onServer,
         ScriptedReply::json(200, R"({"version": "3.0", "downloadPageUrl": "file:///usr/bin/xterm"})"), feedError,
         qint64(Kind::malformedDocument), true},
        {"a download page over plain http", onServer,
         ScriptedReply::json(200, R"({"version": "3.0", "downloadPageUrl": "http://brivel.cloud/d"})"), feedError,
         qint64(Kind::malformedDocument), true},
        {"release notes that are not a web page", onServer,
         ScriptedReply::json(200, R"json({"version": "3.0", "releaseNotesUrl": "javascript:alert(1)",
                                          "downloadPageUrl": "https://brivel.cloud/d"})json"),
         feedError, qint64(Kind::malformedDocument), true},
        {"a version that does not parse", onServer, ScriptedReply::json(200, feed("3.0-beta")), feedError,
         qint64(Kind::versionUnreadable), true},
        {"a version with a prefix", onServer, ScriptedReply::json(200, feed("v3.0")), feedError,
         qint64(Kind::versionUnreadable), true},
        {"not found", onServer, ScriptedReply::json(404, feed("3.0")), QStringLiteral("BrivelAPI.HTTPStatus"), 404,
         true},
        {"a web page instead", onServer, ScriptedReply::typed(200, "text/html", "<html></html>"),
         QStringLiteral("BrivelAPI.HTTPStatus"), 200, true},
        {"plain http to another computer", QUrl(QStringLiteral("http://brivel.cloud/latest.json")), {}, feedError,
         qint64(Kind::addressRefused), false},
        {"another scheme", QUrl(QStringLiteral("ftp://brivel.cloud/latest.json")), {}, feedError,
         qint64(Kind::addressRefused), false},
        {"no address", QUrl(), {}, feedError, qint64(Kind::addressRefused), false},
    };
    // With automatic checks off, the start that the user check runs first sends nothing, so each
    // case sends at most one request.
    settings.gatewayAutomaticallyChecksForUpdates = false;   // the user's check alone
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logger.clear();
        prompts.setUpdateBannerMessage(std::nullopt);
        feedReply = c.reply;
        const qsizetype before = server().requests().size();
        const auto service = updater(c.feedUrl);
        service->checkForUpdates(GatewayUpdaterService::manualMenuReason);
        waitForCheck(*service);

        EXPECT_EQ(prompts.updateBannerMessage(), std::nullopt);
        EXPECT_EQ(service->updateCheck()->state(), GatewayUpdateCheckViewModel::State::failed);
        EXPECT_FALSE(service->updateCheck()->openDownloadPage());
        EXPECT_EQ(server().requests().size() - before, c.requested ? 1 : 0);
        const QList<GatewayLogEvent> failed = logger.eventsOf(GatewayLogAction::updaterCheckFailed);
        ASSERT_EQ(failed.size(), 1);
        // A failed check logs exactly three events: the service's start, the request and the
        // failure.
        EXPECT_EQ(logger.events().size(), 3);   // started, requested, failed
        EXPECT_EQ(failed[0].level, GatewayLogLevel::warning);
        EXPECT_EQ(failed[0].category, GatewayLogCategory::updater);
        EXPECT_EQ(failed[0].outcome, GatewayLogOutcome::failed);
        // The failure's details hold only the reason of the check that failed.
        EXPECT_EQ(failed[0].details, (QMap<QString, QString>{{"reason", "manual_menu"}}));
        ASSERT_TRUE(failed[0].error.has_value());
        if (!c.domain.isEmpty()) {
            EXPECT_EQ(failed[0].error->domain, c.domain);
        }
        if (c.code) {
            EXPECT_EQ(failed[0].error->code, *c.code);
        }
        // The kind in clear, what the network said only hashed: never the feed's address.
        EXPECT_FALSE(failed[0].error->message.isEmpty());
        // The message must not contain the file name shared by the feed URLs in these cases.
        EXPECT_FALSE(failed[0].error->message.contains(QStringLiteral("latest.json"))) << failed[0].error->message.toStdString();
    }
    // No failed check, whatever its kind, ever opens a page.
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(GatewayUpdaterServiceTest, AnUnreadableRunningVersionFailsTheCheck)
{
    GatewayUpdaterService::Options options;
    options.feedUrl = server().url(QString::fromLatin1(feedPath));
    // A running version that does not parse fails the check even though the feed is valid, and no
    // banner is set.
    options.runningVersion = QStringLiteral("Unknown");
    GatewayUpdaterService service(settings, prompts, logger, options);
    service.checkForUpdates(GatewayUpdaterService::manualMenuReason);
    waitForCheck(service);
    EXPECT_EQ(prompts.updateBannerMessage(), std::nullopt);
    EXPECT_EQ(logger.eventsOf(GatewayLogAction::updaterCheckFailed).size(), 1);
    EXPECT_EQ(service.updateCheck()->state(), GatewayUpdateCheckViewModel::State::failed);
}

TEST_F(GatewayUpdaterServiceTest, TheFeedIsAskedWithoutTheCloudsCredentials)
{
    // The token is set globally for cloud requests. The feed request must carry neither an
    // Authorization nor a BundleId header, and the token must not appear anywhere in the raw
    // request. The token is cleared once the check is done.
    NetworkSettings::setToken(QStringLiteral("secret-token"));
    const auto service = updater();
    service->checkForUpdates(GatewayUpdaterService::manualMenuReason);
    waitForCheck(*service);
    NetworkSettings::setToken(std::nullopt);

    ASSERT_EQ(requests().size(), 1);
    const RecordedRequest request = requests()[0];   // a copy: the list is a temporary
    EXPECT_EQ(request.method, QByteArray("GET"));
    EXPECT_EQ(request.target, feedPath);
    EXPECT_EQ(request.header("Authorization"), std::nullopt);
    EXPECT_EQ(request.header("BundleId"), std::nullopt);
    EXPECT_FALSE(request.raw.contains("secret-token"));
}

TEST_F(GatewayUpdaterServiceTest, PlainHttpIsReadOnlyFromThisComputer)
{
    // A second server, reached over plain http, separate from the shared environment's.
    ApiTestServer plain;
    plain.setDefaultReply(ScriptedReply::json(200, feed("9.0")));
    const QString path = QString::fromLatin1(feedPath);
    // Both forms of this local server's address are accepted over plain http, and each sends a
    // request, as the final count of two shows.
    for (const QUrl& address : {plain.url(path), plain.urlByName(path)}) {
        SCOPED_TRACE(address.toString().toStdString());
        prompts.setUpdateBannerMessage(std::nullopt);
        const auto service = updater(address);
        service->checkForUpdates(GatewayUpdaterService::manualMenuReason);
        waitForCheck(*service);
        // The reply offers 9.0, but the banner shows its display version, which feed() defaults to
        // "2.4 (58)".
        EXPECT_EQ(prompts.updateBannerMessage(), banner("2.4 (58)"));
    }
    EXPECT_EQ(plain.requests().size(), 2);
}

TEST_F(GatewayUpdaterServiceTest, TheFeedAddressComesFromTheBundleElseTheBuildsDefault)
{
    // The build's default must be https and must pass the same address rule the checks apply.
    const QUrl builtIn = GatewayUpdateFeed::builtInAddress();
    EXPECT_EQ(builtIn.scheme(), QStringLiteral("https"));
    EXPECT_TRUE(GatewayUpdateFeed::isAllowedAddress(builtIn));
    // The installed bundle information carries the same default, where a deployment may change it.
    const BundleInfo installed = BundleInfo::fromFile(QStringLiteral(GATEWAY_BUNDLE_FILE));
    EXPECT_EQ(installed.string(GatewayUpdateFeed::bundleKey), builtIn.toString());

    // A missing key, or a value that is not a string, falls back to the built-in address, while a
    // string is used as given. A string that is no valid URL gives an invalid address rather than
    // the default.
    const struct {
        const char* name;
        QJsonObject bundle;
        QUrl address;
    } cases[] = {
        {"no key", {}, builtIn},
        {"the bundle's", {{"BRIVEL_UPDATE_FEED_URL", "https://updates.example/feed.json"}},
         QUrl(QStringLiteral("https://updates.example/feed.json"))},
        {"not a text", {{"BRIVEL_UPDATE_FEED_URL", 5}}, builtIn},
        {"not an address", {{"BRIVEL_UPDATE_FEED_URL", "http://exa mple/"}}, QUrl()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QUrl address = GatewayUpdateFeed::address(BundleInfo(c.bundle));
        // For the invalid case only validity is compared; the exact invalid URL is not pinned
        // down.
        EXPECT_EQ(address.isValid(), c.address.isValid());
        if (c.address.isValid()) {
            EXPECT_EQ(address, c.address);
        }
    }
}
