/*
 * Exercises BrivelAuthViewModel against the scripted cloud server. refresh reads the token expiry
 * and then the account, and from these sets the signed-in state and its label. signIn posts the
 * credentials and ends with a refresh. signOut ends signed out and clears the stored credentials
 * whatever the server answers. Each test gets a fresh home, defaults, settings and notification
 * center. posted counts authStateChanged posts, and replies answers by full target, with 404 for
 * anything else. Several tests start a task without awaiting it, to check that overlapping work is
 * dropped or waited for, and that results arriving after the credentials changed or after the
 * model is gone change nothing.
 */
#include "BrivelGateway/App/BrivelAuthViewModel.h"

#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/Settings/Settings.h"
#include "BrivelAPI/Common/BrivelAPI.h"
#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Websocket/BrvWebSocketManager.h"
#include "KorUtils/PropertyWrappers/UserDefaults.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CloudTestEnvironment.h"
#include "tests/support/Eventually.h"
#include "tests/support/TestHome.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

void PrintTo(const BrivelAuthViewModel::AuthState& state, std::ostream* out)
{
    *out << (state.signedIn ? "signedIn(" + state.displayName.value_or(QStringLiteral("<none>")).toStdString() + ")"
                            : std::string("signedOut"));
}

namespace {

const auto* const brivelAuthViewModelTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

const QByteArray expiry = "/cloud/api/User/TokenExpiration";
const QByteArray user42 = "/cloud/api/user/42";
const QByteArray login = "/cloud/api/authentication/login";
const QByteArray logout = "/cloud/api/authentication/logout";

// Builds a minimal account with the required fields and no workplace or email. extra is pasted
// just before the closing brace, so it must begin with a comma.
QByteArray userJson(qint64 id, const char* extra = "")
{
    return QStringLiteral(R"({"id": %1, "createdDate": "c", "updatedDate": "u", "emailVerified": true, "features": [],
        "role": {"id": 1, "name": "r"}, "status": "Active", "showNotifyPatientsFromDownload": false,
        "isImportEnabled": true, "isBrivelEnabled": true, "workplaces": [] %2})")
        .arg(QString::number(id), QString::fromLatin1(extra))
        .toUtf8();
}

class BrivelAuthViewModelTest : public ::testing::Test {
protected:
    TestHome home;
    // The defaults file lives in the test's own home, so settings do not carry over between tests.
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    Settings settings{defaults};
    NotificationCenter notifications;
    QObject observing;   // outlives every view model of the test
    // Declared after settings and notifications, which it takes by reference, so both are
    // constructed before it.
    std::unique_ptr<BrivelAuthViewModel> model = std::make_unique<BrivelAuthViewModel>(settings, notifications);
    QHash<QByteArray, ScriptedReply> replies;
    int posted = 0;
    qsizetype firstRequest = 0;

    void SetUp() override
    {
        NetworkSettings::setToken(QStringLiteral("token-A"));
        NetworkSettings::setUserId(42);
        // Every authStateChanged post bumps posted, whether or not the state changed.
        notifications.addObserver(NotificationNames::authStateChanged, &observing, [this](const QVariantMap&) { ++posted; });
        server().setHandler([this](const RecordedRequest& request) {
            // Replies are keyed by the full target, query included.
            return replies.value(request.target, ScriptedReply::json(404, "{}"));
        });
        firstRequest = server().requests().size();
    }
    void TearDown() override
    {
        // Destroys the model first, then stops the shared web socket manager and removes the
        // handler, so the next test starts with neither.
        model.reset();
        BrivelAPI::webSocketManager()->stop();
        server().setHandler({});
    }

    static ApiTestServer& server() { return CloudTestEnvironment::server(); }
    // The targets of this test's REST requests, in order.
    QList<QByteArray> targets() const { return server().restTargets(firstRequest); }
    void waitForRequestTo(const QByteArray& target)
    {
        // eventually polls until the request shows up. ASSERT ends the test if it never does.
        ASSERT_TRUE(eventually([&] { return targets().contains(target); }));
    }
};

} // namespace

// The cases show the rules. The label prefers the workplace, then the email, then "User #" plus
// the id. Expiry error 402 signs out and clears the credentials, while other expiry failures still
// count as signed in. A failed account load keeps the user signed in with no label, and shows the
// server's message or accountNotLoadedMessage with the status.
TEST_F(BrivelAuthViewModelTest, ARefreshReadsTheSessionAndTheAccount)
{
    using State = BrivelAuthViewModel::AuthState;
    const struct {
        const char* name;
        ScriptedReply expiryReply;
        ScriptedReply userReply;
        State state;
        std::optional<QString> error;
        bool keepsCredentials;
    } cases[] = {
        {"workplace first", ScriptedReply::json(200, "{}"),
         ScriptedReply::json(200, userJson(42, R"(, "workplace": "Clinic", "email": "j@example.org")")),
         State::signedInAs(QStringLiteral("Clinic")), std::nullopt, true},
        {"then the e-mail, though the session could not be verified", ScriptedReply::json(500, R"({"errorCode":3001})"),
         ScriptedReply::json(200, userJson(42, R"(, "email": "j@example.org")")),
         State::signedInAs(QStringLiteral("j@example.org")), std::nullopt, true},
        {"then the id", ScriptedReply::json(200, "{}"), ScriptedReply::json(200, userJson(42)),
         State::signedInAs(QStringLiteral("User #42")), std::nullopt, true},
        {"account not loaded", ScriptedReply::json(200, "{}"), ScriptedReply::json(404, "{}"), State::signedInAs(std::nullopt),
         BrivelAuthViewModel::accountNotLoadedMessage + QStringLiteral(" Brivel Cloud answered with an error (404)."), true},
        {"account not loaded, the server says why", ScriptedReply::json(200, "{}"),
         ScriptedReply::json(400, R"({"errorCode":3001,"message":"No such user"})"), State::signedInAs(std::nullopt),
         QStringLiteral("No such user"), true},
        {"session expired", ScriptedReply::json(400, R"({"errorCode":402})"), ScriptedReply::json(200, userJson(42)),
         State::signedOut(), BrivelAuthViewModel::sessionExpiredMessage, false},
        {"session expired, the server says why", ScriptedReply::json(400, R"({"errorCode":402,"message":"Too old"})"),
         ScriptedReply::json(200, userJson(42)), State::signedOut(), QStringLiteral("Too old"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Restored for every case, since the expired cases clear them.
        NetworkSettings::setToken(QStringLiteral("token-A"));
        NetworkSettings::setUserId(42);
        replies = {{expiry, c.expiryReply}, {user42, c.userReply}};
        const int before = posted;
        awaitTask(model->refresh(false));
        EXPECT_EQ(model->state(), c.state);
        EXPECT_EQ(model->signedInLabel(), c.state.displayName);
        EXPECT_EQ(model->lastAuthError(), c.error);
        // Exactly one post for each refresh, whatever the outcome.
        EXPECT_EQ(posted - before, 1);
        EXPECT_FALSE(model->refreshInFlight());
        EXPECT_EQ(NetworkSettings::token().has_value(), c.keepsCredentials);
        EXPECT_EQ(NetworkSettings::userId().has_value(), c.keepsCredentials);
    }
}

TEST_F(BrivelAuthViewModelTest, WithoutAStoredTokenARefreshAsksNothingAndKeepsTheLastMessage)
{
    // The first refresh gets 402, signs out and clears the token. The second refresh then has no
    // token to check.
    replies = {{expiry, ScriptedReply::json(400, R"({"errorCode":402})")}};
    awaitTask(model->refresh(false));
    ASSERT_EQ(model->lastAuthError(), BrivelAuthViewModel::sessionExpiredMessage);
    const qsizetype requests = targets().size();
    awaitTask(model->refresh(false));
    EXPECT_EQ(targets().size(), requests);
    EXPECT_EQ(model->state(), BrivelAuthViewModel::AuthState::signedOut());
    EXPECT_EQ(model->lastAuthError(), BrivelAuthViewModel::sessionExpiredMessage);
    EXPECT_EQ(posted, 2) << "after every refresh, changed or not";
}

TEST_F(BrivelAuthViewModelTest, SignInSendsTheCredentialsAsTypedAndEndsWithARefresh)
{
    NetworkSettings::setToken(std::nullopt);
    // Starting with no token means the refresh after login can only succeed with the credentials
    // login returns.
    replies = {{login, ScriptedReply::json(200, R"({"bearer":"token-B","userId":42})")},
               {expiry, ScriptedReply::json(200, "{}")},
               {user42, ScriptedReply::json(200, userJson(42, R"(, "workplace": "Clinic")"))}};
    // The credentials keep their surrounding spaces, which shows they are sent untrimmed (checked
    // below).
    EXPECT_TRUE(awaitTask(model->signIn(QStringLiteral(" jane@example.org "), QStringLiteral(" secret "))));
    EXPECT_EQ(model->state(), BrivelAuthViewModel::AuthState::signedInAs(QStringLiteral("Clinic")));
    EXPECT_FALSE(model->isChecking());
    EXPECT_EQ(model->lastAuthError(), std::nullopt);
    EXPECT_EQ(posted, 1);
    // Login comes first, then the refresh's expiry and account requests.
    EXPECT_EQ(targets(), (QList<QByteArray>{login, expiry, user42}));
    // The first request of this test is the login, so its body holds what was typed.
    const QJsonObject body = QJsonDocument::fromJson(server().requests().at(firstRequest).body).object();
    EXPECT_EQ(body.value(QStringLiteral("login")).toString(), QStringLiteral(" jane@example.org "));
    EXPECT_EQ(body.value(QStringLiteral("password")).toString(), QStringLiteral(" secret "));
    EXPECT_EQ(body.value(QStringLiteral("deviceType")).toString(), QStringLiteral("macOS"));
    EXPECT_EQ(body.value(QStringLiteral("deviceId")).toString(), settings.deviceId());
    EXPECT_EQ(body.value(QStringLiteral("device")).toObject().value(QStringLiteral("clientVersion")).toString(),
              CloudTestEnvironment::shortVersion());
}

// When login fails, the refresh still runs on the older token. Its account 404 would set
// accountNotLoadedMessage, but the sign-in message replaces it: the server's message, or
// signInFailedMessage if none is given.
TEST_F(BrivelAuthViewModelTest, AFailedSignInShowsItsMessageOverTheRefresh)
{
    const struct {
        const char* name;
        ScriptedReply reply;
        QString expected;
    } cases[] = {
        {"the server says why", ScriptedReply::json(400, R"({"errorCode":900,"message":"Wrong password"})"),
         QStringLiteral("Wrong password")},
        {"nothing said", ScriptedReply::json(400, R"({"errorCode":900})"), BrivelAuthViewModel::signInFailedMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        replies = {{login, c.reply}, {expiry, ScriptedReply::json(200, "{}")}, {user42, ScriptedReply::json(404, "{}")}};
        EXPECT_FALSE(awaitTask(model->signIn(QStringLiteral("jane@example.org"), QStringLiteral("wrong"))));
        EXPECT_EQ(model->lastAuthError(), c.expected) << "not the refresh's own message";
        EXPECT_EQ(model->state(), BrivelAuthViewModel::AuthState::signedInAs(std::nullopt)) << "the older token stays";
        EXPECT_FALSE(model->isChecking());
    }
}

TEST_F(BrivelAuthViewModelTest, ASecondSignInOrASignOutWhileOneRunsSendsNothing)
{
    // The event loop does not run before the first one waits for it: it is under way meanwhile.
    replies = {{login, ScriptedReply::json(200, R"({"bearer":"token-B","userId":42})")}, {expiry, ScriptedReply::json(200, "{}")}, {user42, ScriptedReply::json(200, userJson(42))}};
    // Started but not awaited, so the login is still under way for the calls below.
    QCoro::Task<bool> first = model->signIn(QStringLiteral("jane@example.org"), QStringLiteral("secret"));
    EXPECT_TRUE(model->isChecking());
    // A second sign-in while one runs returns false at once, and the signOut after it sends
    // nothing, as the counts below show.
    EXPECT_FALSE(awaitTask(model->signIn(QStringLiteral("jane@example.org"), QStringLiteral("secret"))));
    awaitTask(model->signOut());
    EXPECT_TRUE(awaitTask(std::move(first)));
    EXPECT_EQ(targets().count(login), 1);
    EXPECT_EQ(targets().count(logout), 0);
}

TEST_F(BrivelAuthViewModelTest, ASignOutThatMustHappenWaitsForTheRunningSignInInsteadOfBeingDropped)
{
    replies = {{login, ScriptedReply::json(200, R"({"bearer":"token-B","userId":42})")},
               {expiry, ScriptedReply::json(200, "{}")},
               {user42, ScriptedReply::json(200, userJson(42))},
               {logout, ScriptedReply::json(200, "{}")}};
    QCoro::Task<bool> signingIn = model->signIn(QStringLiteral("jane@example.org"), QStringLiteral("secret"));
    ASSERT_TRUE(model->isChecking());
    // Unlike signOut, this waits for the running sign-in to finish and then signs out, sending one
    // logout after the login.
    awaitTask(model->signOutWhenIdle());
    EXPECT_EQ(model->state(), BrivelAuthViewModel::AuthState::signedOut());
    EXPECT_EQ(NetworkSettings::token(), std::nullopt);
    EXPECT_FALSE(model->isChecking());
    EXPECT_TRUE(awaitTask(std::move(signingIn)));
    const QList<QByteArray> sent = targets();
    ASSERT_EQ(sent.count(logout), 1);
    EXPECT_LT(sent.lastIndexOf(login), sent.indexOf(logout)) << "signed out before the sign-in ended";

    // Signed out already, it sends nothing.
    awaitTask(model->signOutWhenIdle());
    EXPECT_EQ(targets().count(logout), 1);
}

// Whatever the logout reply, the model ends signed out with the token and user id cleared. Only
// the message differs: none on success, signOutFailedMessage with the status when no reason is
// given, or the server's reason.
TEST_F(BrivelAuthViewModelTest, SignOutEndsSignedOutEvenWhenTheCloudRefusesIt)
{
    const struct {
        const char* name;
        ScriptedReply reply;
        std::optional<QString> error;
    } cases[] = {
        {"accepted", ScriptedReply::json(200, "{}"), std::nullopt},
        {"refused", ScriptedReply::json(500, ""),
         BrivelAuthViewModel::signOutFailedMessage + QStringLiteral(" Brivel Cloud answered with an error (500).")},
        {"refused with a reason", ScriptedReply::json(400, R"({"errorCode":3004,"message":"Unknown device"})"),
         QStringLiteral("Unknown device")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Restored for every case, since each sign-out clears them.
        NetworkSettings::setToken(QStringLiteral("token-A"));
        NetworkSettings::setUserId(42);
        replies = {{logout, c.reply}};
        awaitTask(model->signOut());
        EXPECT_EQ(model->state(), BrivelAuthViewModel::AuthState::signedOut());
        EXPECT_EQ(model->lastAuthError(), c.error);
        EXPECT_EQ(NetworkSettings::token(), std::nullopt);
        EXPECT_EQ(NetworkSettings::userId(), std::nullopt);
        EXPECT_FALSE(model->isChecking());
    }
}

// The account reply for user 42 is delayed while the credentials change underneath it. When it
// finally arrives, it must not overwrite the new state or post a notification.
TEST_F(BrivelAuthViewModelTest, AnAccountThatArrivesAfterTheCredentialsChangedHandsIsDropped)
{
    const struct {
        const char* name;
        std::function<void(BrivelAuthViewModel&)> change;
        BrivelAuthViewModel::AuthState after;
    } cases[] = {
        {"sign-out", [](BrivelAuthViewModel& model) { awaitTask(model.signOut()); },
         BrivelAuthViewModel::AuthState::signedOut()},
        {"sign-in as another account",
         [](BrivelAuthViewModel& model) {
             EXPECT_TRUE(awaitTask(model.signIn(QStringLiteral("other@example.org"), QStringLiteral("secret"))));
         },
         BrivelAuthViewModel::AuthState::signedInAs(QStringLiteral("Clinic B"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkSettings::setToken(QStringLiteral("token-A"));
        NetworkSettings::setUserId(42);
        ScriptedReply slowAccountA = ScriptedReply::json(200, userJson(42, R"(, "workplace": "Clinic A")"));
        slowAccountA.delay = 1s;   // answers after the change below is done
        replies = {{expiry, ScriptedReply::json(200, "{}")},
                   {user42, slowAccountA},
                   {logout, ScriptedReply::json(200, "{}")},
                   {login, ScriptedReply::json(200, R"({"bearer":"token-B","userId":43})")},
                   {"/cloud/api/user/43", ScriptedReply::json(200, userJson(43, R"(, "workplace": "Clinic B")"))}};
        // Reset per case so that waitForRequestTo ignores account requests from the previous case.
        firstRequest = server().requests().size();
        QCoro::Task<> stale = model->refresh(false);
        // Waits until the stale account request is out, so the change happens while it is still in
        // flight.
        waitForRequestTo(user42);
        c.change(*model);
        // The change has already taken effect before the stale refresh finishes.
        ASSERT_EQ(model->state(), c.after);
        const int before = posted;
        awaitTask(std::move(stale));
        EXPECT_EQ(model->state(), c.after);
        EXPECT_EQ(model->signedInLabel(), c.after.displayName);
        EXPECT_EQ(posted, before) << "nothing to announce";
        EXPECT_FALSE(model->refreshInFlight());
    }
}

TEST_F(BrivelAuthViewModelTest, AForcedRefreshRunsBesideAPollAndAPollDoesNot)
{
    replies = {{expiry, ScriptedReply::json(200, "{}")}, {user42, ScriptedReply::json(200, userJson(42))}};
    // The event loop does not run before the first one waits for it: it is under way meanwhile.
    QCoro::Task<> first = model->refresh(false);
    EXPECT_TRUE(model->refreshInFlight());
    awaitTask(model->refresh(false));
    model->refreshNow();
    awaitTask(std::move(first));
    // refreshNow returns nothing to await, so the test polls until it is done.
    ASSERT_TRUE(eventually([&] { return !model->refreshInFlight(); }));
    EXPECT_EQ(targets().count(expiry), 2);
    EXPECT_EQ(posted, 2);
}

TEST_F(BrivelAuthViewModelTest, PollingRefreshesAtOnceThenAfterEachInterval)
{
    replies = {{expiry, ScriptedReply::json(200, "{}")}, {user42, ScriptedReply::json(200, userJson(42))}};
    // A second call with polling already running changes nothing. Reaching three posts shows that
    // refreshes repeat at the interval after the first one.
    model->startPolling(10ms);
    model->startPolling(10ms);   // changes nothing
    EXPECT_TRUE(model->refreshInFlight()) << "the first refresh starts at once";
    ASSERT_TRUE(eventually([&] { return posted >= 3; }));
}

// Each case starts an operation, waits for its request to reach the server, destroys the model,
// and then awaits the task. The task must still finish, and nothing may be posted for the
// destroyed model.
TEST_F(BrivelAuthViewModelTest, DestroyingTheViewModelLeavesNothingToResumeIntoIt)
{
    const struct {
        const char* name;
        std::function<QCoro::Task<>(BrivelAuthViewModel&)> start;
        QByteArray waitFor;
    } cases[] = {
        {"refresh", [](BrivelAuthViewModel& model) { return model.refresh(false); }, user42},
        {"sign-in",
         [](BrivelAuthViewModel& model) -> QCoro::Task<> {
             co_await model.signIn(QStringLiteral("jane@example.org"), QStringLiteral("secret"));
         },
         login},
        {"sign-out", [](BrivelAuthViewModel& model) { return model.signOut(); }, logout},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkSettings::setToken(QStringLiteral("token-A"));
        NetworkSettings::setUserId(42);
        ScriptedReply slow = ScriptedReply::json(200, userJson(42));
        slow.delay = 500ms;   // the reply comes after the view model is gone
        ScriptedReply slowLogin = ScriptedReply::json(200, R"({"bearer":"token-B","userId":42})");
        slowLogin.delay = 500ms;
        // The logout reply is also delayed, so the sign-out case is mid-request when the model
        // goes.
        replies = {{expiry, ScriptedReply::json(200, "{}")}, {user42, slow}, {login, slowLogin}, {logout, slow}};
        firstRequest = server().requests().size();
        // A new model for each case, since the previous case destroyed its model.
        model = std::make_unique<BrivelAuthViewModel>(settings, notifications);
        QCoro::Task<> running = c.start(*model);
        waitForRequestTo(c.waitFor);
        model.reset();
        const int before = posted;
        awaitTask(std::move(running));
        EXPECT_EQ(posted, before);
    }
}
