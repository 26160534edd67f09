/*
 * Drives GatewayBrivelCloudTermsCoordinator against a loopback server whose handler answers each
 * request from the replies table by path, or with a 404 when the path is not scripted. The tests
 * cover when a status check goes on to fetch the terms, how reason lines are normalised, and how
 * failed checks and answers set errorMessage. They check that one request runs at a time, the
 * exact JSON bodies of accept and decline, that nothing is sent without a version, that replies
 * after reset() are dropped, and the device description's fallbacks. The fixture's coordinator
 * uses a fixed device and a fixed clock, and it counts acceptance callbacks in acceptancesTold.
 */
#include "BrivelGateway/Terms/GatewayBrivelCloudTermsCoordinator.h"

#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsAPI.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CloudTestEnvironment.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

const auto* const gatewayBrivelCloudTermsCoordinatorTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

const QByteArray statusPath = "/cloud/api/brivelCloud/terms/status";
const QByteArray termsPath = "/cloud/api/brivelCloud/terms";
const QByteArray acceptPath = "/cloud/api/brivelCloud/terms/accept";
const QByteArray declinePath = "/cloud/api/brivelCloud/terms/decline";
// A fixed answer time with milliseconds; the request bodies below expect it written in UTC as
// 2025-03-01T08:05:09.250Z.
const QDateTime answeredAt(QDate(2025, 3, 1), QTime(8, 5, 9, 250), Qt::UTC);

// Builds a 200 status body from the two flags; reason is inserted as given unless it is an
// undefined QJsonValue.
ScriptedReply status(bool requiresAcceptance, const QString& requiredVersion, const QJsonValue& reason = {})
{
    QJsonObject body{{"requiresAcceptance", requiresAcceptance}, {"requiredVersion", requiredVersion}};
    if (!reason.isUndefined())
        body.insert("reason", reason);
    return ScriptedReply::json(200, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// Only version and text vary; publishedAt and isActive stay fixed, so any difference between the
// tests comes from the version or text.
ScriptedReply terms(const QString& version, const QString& text)
{
    const QJsonObject body{
        {"version", version}, {"publishedAt", "2025-01-01T00:00:00Z"}, {"text", text}, {"isActive", true}};
    return ScriptedReply::json(200, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

class GatewayBrivelCloudTermsCoordinatorTest : public ::testing::Test {
protected:
    // Sets a token, routes every request to the replies table with 404 for unscripted paths, and
    // records the current request count so that targets() lists only this test's requests.
    void SetUp() override
    {
        NetworkSettings::setToken(QStringLiteral("token-1"));
        server().setHandler([this](const RecordedRequest& request) {
            return replies.value(request.target, ScriptedReply::json(404, "{}"));
        });
        first = server().requests().size();
    }
    // Clearing the handler stops the lambda, which captures this, from being called after the
    // fixture is gone.
    void TearDown() override { server().setHandler({}); }

    static ApiTestServer& server() { return CloudTestEnvironment::server(); }
    QList<QByteArray> targets() const { return server().restTargets(first); }
    // Parses the body of the most recent request the server received.
    QJsonObject lastBody() const { return QJsonDocument::fromJson(server().requests().last().body).object(); }

    // Pending terms of version "7" with the given text.
    void checkPending(const QString& text = QStringLiteral("Terms"))
    {
        // A required status and terms of the same version must leave showTerms true; ASSERT_TRUE
        // ends only this helper if it does not.
        replies.insert(statusPath, status(true, QStringLiteral("7")));
        replies.insert(termsPath, terms(QStringLiteral("7"), text));
        awaitTask(coordinator.checkStatus());
        ASSERT_TRUE(coordinator.showTerms());
    }

    QHash<QByteArray, ScriptedReply> replies;
    qsizetype first = 0;
    // Feeds deviceUID, deviceName, osVersion and brivelVersion, in that order, in the accept body
    // checked below.
    GatewayBrivelCloudTermsCoordinator::Device device{QStringLiteral("DEVICE-1"), QStringLiteral("host-1"),
                                                      QStringLiteral("Debian 13"), QStringLiteral("2.3.4")};
    int acceptancesTold = 0;   // the uploads held back for the terms are told of each
    // Built once per test, so within a test's loop each case starts from whatever state the
    // previous case left.
    GatewayBrivelCloudTermsCoordinator coordinator{std::make_shared<BrvBrivelCloudTermsAPI>(),
                                                   [this] { return device; }, [] { return answeredAt; }, nullptr,
                                                   [this] { ++acceptancesTold; }};
};

} // namespace

TEST_F(GatewayBrivelCloudTermsCoordinatorTest, ACheckFetchesTheTermsOnlyWhenAcceptanceIsRequired)
{
    // With an empty requiredVersion, termsVersion takes the fetched terms' version, 6. When
    // acceptance is not required, only the status is requested and text and version stay empty.
    const struct {
        const char* name;
        ScriptedReply status;
        bool showTerms;
        QString version;
        QList<QByteArray> targets;
    } cases[] = {
        {"required, version from the status", status(true, QStringLiteral("7"), QStringLiteral(" T&Cs updated\n")),
         true, QStringLiteral("7"), {statusPath, termsPath}},
        {"required, empty version: the terms' own", status(true, QString()), true, QStringLiteral("6"),
         {statusPath, termsPath}},
        {"not required", status(false, QStringLiteral("7")), false, QString(), {statusPath}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new coordinator per case, so text fetched in an earlier case cannot spoil the
        // empty-text expectation.
        GatewayBrivelCloudTermsCoordinator fresh(std::make_shared<BrvBrivelCloudTermsAPI>(), [this] { return device; },
                                                 [] { return answeredAt; });
        // The mark moves per case, so targets() compares only this case's requests.
        first = server().requests().size();
        replies.insert(statusPath, c.status);
        replies.insert(termsPath, terms(QStringLiteral("6"), QStringLiteral("**Read** me")));
        awaitTask(fresh.checkStatus());
        EXPECT_EQ(fresh.showTerms(), c.showTerms);
        EXPECT_EQ(fresh.termsVersion(), c.version);
        EXPECT_EQ(fresh.termsText(), c.showTerms ? QStringLiteral("**Read** me") : QString());
        EXPECT_FALSE(fresh.isLoading());
        EXPECT_EQ(fresh.errorMessage(), std::nullopt);
        EXPECT_EQ(targets(), c.targets);
    }
}

TEST_F(GatewayBrivelCloudTermsCoordinatorTest, ReasonLines)
{
    // Reasons are trimmed first; absent, blank and first-time reasons give no line. After
    // trimming, "T&Cs updated" maps to updatedReasonMessage, but "t&cs UPDATED" is shown as is, so
    // that match is case-sensitive.
    const struct {
        std::optional<QString> reason;
        std::optional<QString> line;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral(" \n\t"), std::nullopt},
        {QStringLiteral("First-time acceptance required"), std::nullopt},
        {QStringLiteral("  T&Cs updated\n"), GatewayBrivelCloudTermsCoordinator::updatedReasonMessage},
        {QStringLiteral("t&cs UPDATED"), QStringLiteral("t&cs UPDATED")},
        {QStringLiteral("\nNew privacy clause "), QStringLiteral("New privacy clause")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(GatewayBrivelCloudTermsCoordinator::reasonLine(c.reason), c.line);
    }
}

TEST_F(GatewayBrivelCloudTermsCoordinatorTest, ALaterCheckWithNothingToAcceptHidesTheTermsButKeepsTheirText)
{
    // "Because" has no special mapping, so reasonMessage returns it unchanged.
    replies.insert(statusPath, status(true, QStringLiteral("7"), QStringLiteral("Because")));
    replies.insert(termsPath, terms(QStringLiteral("7"), QStringLiteral("Terms")));
    awaitTask(coordinator.checkStatus());
    ASSERT_EQ(coordinator.reasonMessage(), QStringLiteral("Because"));

    // The second status requires nothing, so no terms request follows, and the text and version
    // from the first fetch remain.
    replies.insert(statusPath, status(false, QStringLiteral("7")));
    awaitTask(coordinator.checkStatus());
    EXPECT_FALSE(coordinator.showTerms());
    EXPECT_EQ(coordinator.reasonMessage(), std::nullopt);
    EXPECT_EQ(coordinator.termsText(), QStringLiteral("Terms"));
    EXPECT_EQ(coordinator.termsVersion(), QStringLiteral("7"));
}

TEST_F(GatewayBrivelCloudTermsCoordinatorTest, AFailedCheckHidesTheTermsWithTheServersMessageOrTheFallback)
{
    // A 400 whose JSON carries a message shows that message trimmed. A terms body whose version is
    // a number cannot be read and falls back to checkFailedMessage; both cases hide the terms but
    // keep the earlier text.
    const struct {
        const char* name;
        QByteArray failingPath;
        ScriptedReply reply;
        QString message;
    } cases[] = {
        {"status refused with a message", statusPath,
         ScriptedReply::json(400, R"({"errorCode": 3001, "message": "  Not for you \n"})"),
         QStringLiteral("Not for you")},
        {"terms unreadable", termsPath, ScriptedReply::json(200, R"({"version": 7})"),
         GatewayBrivelCloudTermsCoordinator::checkFailedMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case first restores pending terms reading "Old terms", because the previous case
        // left showTerms false.
        checkPending(QStringLiteral("Old terms"));
        // Overriding one path keeps the other valid, so each case fails at a single step only.
        replies.insert(c.failingPath, c.reply);
        awaitTask(coordinator.checkStatus());
        EXPECT_FALSE(coordinator.showTerms());
        EXPECT_FALSE(coordinator.isLoading());
        EXPECT_EQ(coordinator.errorMessage(), c.message);
        EXPECT_EQ(coordinator.termsText(), QStringLiteral("Old terms")) << "kept from before";
    }
}

TEST_F(GatewayBrivelCloudTermsCoordinatorTest, OneRequestAtATime)
{
    replies.insert(statusPath, status(true, QStringLiteral("7")));
    // The delay keeps the first check loading while the calls below are made; each of them must
    // give up without a request or an error.
    replies[statusPath].delay = std::chrono::milliseconds(200);
    replies.insert(termsPath, terms(QStringLiteral("7"), QStringLiteral("Terms")));
    QCoro::Task<> checking = coordinator.checkStatus();
    ASSERT_TRUE(coordinator.isLoading());
    awaitTask(coordinator.checkStatus());   // returns at once
    EXPECT_FALSE(awaitTask(coordinator.accept()));
    EXPECT_FALSE(awaitTask(coordinator.decline()));
    EXPECT_EQ(coordinator.errorMessage(), std::nullopt) << "an ignored call says nothing";
    awaitTask(std::move(checking));
    // Exactly one status and one terms request reach the server, from the first check alone.
    EXPECT_EQ(targets(), (QList<QByteArray>{statusPath, termsPath}));
    EXPECT_TRUE(coordinator.showTerms());
}

TEST_F(GatewayBrivelCloudTermsCoordinatorTest, AcceptAndDeclineSendTheVersionAsStoredAndCloseTheTerms)
{
    // Accept returns true even when the reply says success false. Its body carries the version as
    // stored, the device fields and the timestamp; decline carries only the version and the
    // timestamp. Only accept calls the acceptance callback.
    const struct {
        const char* name;
        bool accept;
        QByteArray path;
        QByteArray reply;
        QJsonObject body;
    } cases[] = {
        {"accept, the reply's success not read", true, acceptPath,
         R"({"success": false, "acceptedVersion": " 7 ", "acceptedAt": "x"})",
         {{"version", " 7 "}, {"deviceUID", "DEVICE-1"}, {"deviceName", "host-1"}, {"osVersion", "Debian 13"},
          {"brivelVersion", "2.3.4"}, {"clientTimestamp", "2025-03-01T08:05:09.250Z"}}},
        {"decline", false, declinePath, R"({"success": true, "action": "Decline"})",
         {{"version", " 7 "}, {"clientTimestamp", "2025-03-01T08:05:09.250Z"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The status version " 7 " keeps its spaces and is sent exactly so; the terms' own "7" is
        // not used, because the status supplies a version.
        replies.insert(statusPath, status(true, QStringLiteral(" 7 ")));
        replies.insert(termsPath, terms(QStringLiteral("7"), QStringLiteral("Terms")));
        awaitTask(coordinator.checkStatus());
        ASSERT_TRUE(coordinator.showTerms());
        replies.insert(c.path, ScriptedReply::json(200, c.reply));
        // The callback count is compared with its value before the call, because the fixture's
        // counter runs across both cases.
        const int toldBefore = acceptancesTold;
        EXPECT_TRUE(awaitTask(c.accept ? coordinator.accept() : coordinator.decline()));
        EXPECT_EQ(acceptancesTold - toldBefore, c.accept ? 1 : 0);
        EXPECT_EQ(server().requests().last().target, c.path);
        EXPECT_EQ(lastBody(), c.body);
        EXPECT_FALSE(coordinator.showTerms());
        EXPECT_FALSE(coordinator.isLoading());
    }
}

TEST_F(GatewayBrivelCloudTermsCoordinatorTest, AFailedAnswerKeepsTheTermsPendingWithItsText)
{
    // A 500 with no JSON message gives the fixed failure text followed by the status detail; a 409
    // with a JSON message shows that message alone. Either way the terms stay shown and no
    // acceptance is counted.
    const struct {
        const char* name;
        bool accept;
        QByteArray path;
        ScriptedReply reply;
        QString message;
    } cases[] = {
        {"accept refused", true, acceptPath, ScriptedReply::json(500, "not json"),
         GatewayBrivelCloudTermsCoordinator::acceptFailedMessage + QStringLiteral(" Brivel Cloud answered with an error (500).")},
        {"decline refused", false, declinePath, ScriptedReply::json(500, "not json"),
         GatewayBrivelCloudTermsCoordinator::declineFailedMessage + QStringLiteral(" Brivel Cloud answered with an error (500).")},
        {"accept refused with a message", true, acceptPath,
         ScriptedReply::json(409, R"({"errorCode": 3001, "message": "Version outdated"})"),
         QStringLiteral("Version outdated")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        checkPending();
        replies.insert(c.path, c.reply);
        EXPECT_FALSE(awaitTask(c.accept ? coordinator.accept() : coordinator.decline()));
        EXPECT_TRUE(coordinator.showTerms());
        EXPECT_FALSE(coordinator.isLoading());
        EXPECT_EQ(coordinator.errorMessage(), c.message);
        EXPECT_EQ(acceptancesTold, 0);
    }
}

TEST_F(GatewayBrivelCloudTermsCoordinatorTest, WithoutAVersionNothingIsSent)
{
    // Neither the status nor the terms offer a usable version, since " \n" is blank, yet the terms
    // are still shown.
    replies.insert(statusPath, status(true, QString()));
    replies.insert(termsPath, terms(QStringLiteral(" \n"), QStringLiteral("Terms")));
    awaitTask(coordinator.checkStatus());
    ASSERT_TRUE(coordinator.showTerms());
    // The request count before answering; it must not grow, because both answers are refused
    // before anything is sent.
    const qsizetype sent = server().requests().size();
    for (const bool accept : {true, false}) {
        EXPECT_FALSE(awaitTask(accept ? coordinator.accept() : coordinator.decline()));
        EXPECT_EQ(coordinator.errorMessage(), GatewayBrivelCloudTermsCoordinator::missingVersionMessage);
        EXPECT_FALSE(coordinator.isLoading());
    }
    EXPECT_EQ(server().requests().size(), sent);
}

TEST_F(GatewayBrivelCloudTermsCoordinatorTest, AReplyAfterAResetIsDropped)
{
    // The first half resets during a delayed check; the late reply must not bring back the terms,
    // their text or the reason.
    replies.insert(statusPath, status(true, QStringLiteral("7"), QStringLiteral("Because")));
    replies[statusPath].delay = std::chrono::milliseconds(200);
    replies.insert(termsPath, terms(QStringLiteral("7"), QStringLiteral("Terms of the user before")));
    QCoro::Task<> checking = coordinator.checkStatus();
    coordinator.reset();
    EXPECT_FALSE(coordinator.isLoading());
    awaitTask(std::move(checking));
    EXPECT_FALSE(coordinator.showTerms());
    EXPECT_TRUE(coordinator.termsText().isEmpty());
    EXPECT_EQ(coordinator.reasonMessage(), std::nullopt);

    replies[statusPath].delay = std::chrono::milliseconds(0);
    checkPending();
    replies.insert(acceptPath, ScriptedReply::json(500, "{}"));
    replies[acceptPath].delay = std::chrono::milliseconds(200);
    // The second half resets while a delayed accept is under way; the accept yields false, and its
    // 500 must leave no error for the new session.
    QCoro::Task<bool> accepting = coordinator.accept();
    coordinator.reset();
    EXPECT_FALSE(awaitTask(std::move(accepting)));
    EXPECT_EQ(coordinator.errorMessage(), std::nullopt) << "the failure belonged to the session before";
    EXPECT_FALSE(coordinator.isLoading());
}

TEST_F(GatewayBrivelCloudTermsCoordinatorTest, TheDeviceDescriptionFallsBackToFixedTexts)
{
    using C = GatewayBrivelCloudTermsCoordinator;
    // An empty host becomes "Mac", and a missing or blank short version becomes "1.0.0"; a given
    // short version is trimmed, so " 2.1.0\n" becomes "2.1.0".
    const struct {
        QString host;
        std::optional<QString> shortVersion;
        QString name;
        QString version;
    } cases[] = {
        {QStringLiteral("lab-pc"), QStringLiteral(" 2.1.0\n"), QStringLiteral("lab-pc"), QStringLiteral("2.1.0")},
        {QString(), std::nullopt, QStringLiteral("Mac"), QStringLiteral("1.0.0")},
        {QStringLiteral("lab-pc"), QStringLiteral("  "), QStringLiteral("lab-pc"), QStringLiteral("1.0.0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const C::Device made = C::device(QStringLiteral("D"), c.host, QStringLiteral("OS 1"), c.shortVersion);
        EXPECT_EQ(made, (C::Device{QStringLiteral("D"), c.name, QStringLiteral("OS 1"), c.version}));
    }
}
