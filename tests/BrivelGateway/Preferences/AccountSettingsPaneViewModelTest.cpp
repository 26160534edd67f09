/*
 * Tests the account pane view model on top of a signed-in fixture whose scripted server replies
 * stand in for the cloud. The tests cover which e-mail and password pairs allow a sign-in, and
 * what a sign-in sends and keeps. They also cover how errors and success messages come and go, the
 * session line, and when the terms status is checked again. Each test gets a fresh pane. It is
 * built from the fixture's auth and notifications after the fixture is set up, and destroyed
 * before the fixture is torn down.
 */
#include "BrivelGateway/Preferences/AccountSettingsPaneViewModel.h"

#include "tests/BrivelGateway/App/SignInFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Eventually.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// Registers the cloud environment with gtest, which takes ownership of it; the variable exists
// only so the registration runs during static initialisation.
const auto* const accountSettingsPaneViewModelTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

class AccountSettingsPaneViewModelTest : public SignInFixture {
protected:
    std::unique_ptr<AccountSettingsPaneViewModel> pane;

    void SetUp() override
    {
        SignInFixture::SetUp();
        // Built after the base SetUp because it needs the auth and notifications that SetUp
        // prepares.
        pane = std::make_unique<AccountSettingsPaneViewModel>(auth, notifications);
    }
    void TearDown() override
    {
        // Reset first, so the pane is gone before the auth and notifications it was given are torn
        // down.
        pane.reset();
        SignInFixture::TearDown();
    }
};

} // namespace

TEST_F(AccountSettingsPaneViewModelTest, SignInNeedsAnEmailThatIsNotBlankAndAPasswordAsTyped)
{
    // A whitespace-only e-mail such as " \n" counts as blank, but a password of three spaces is
    // accepted as typed; only an empty password refuses.
    const struct {
        const char* email;
        const char* password;
        bool canSignIn;
    } cases[] = {
        {"", "secret", false},
        {" \n", "secret", false},
        {"jane@example.org", "", false},
        {"jane@example.org", "   ", true},
    };
    for (const auto& c : cases) {
        // Labels any failure with the case's e-mail and password.
        SCOPED_TRACE(std::string(c.email) + "/" + c.password);
        pane->setSignInEmail(QString::fromLatin1(c.email));
        pane->setSignInPassword(QString::fromLatin1(c.password));
        EXPECT_EQ(pane->canSignIn(), c.canSignIn);
    }
    // The password is still the three spaces from the last case, so only the blank e-mail stops
    // the sign-in here.
    pane->setSignInEmail(QStringLiteral(" \n"));
    awaitTask(pane->signIn());
    EXPECT_TRUE(targets().isEmpty()) << "Return with a blank e-mail sends nothing";
}

TEST_F(AccountSettingsPaneViewModelTest, ASignInEmptiesOnlyThePasswordAndLoadsTheProfile)
{
    acceptSignIn(QStringLiteral("Clinic"));
    awaitTask(pane->stateChanged());
    // Before any sign-in, the pane shows the signed-out subtitle.
    EXPECT_EQ(pane->subtitle(), AccountSettingsPaneViewModel::signedOutSubtitle);
    pane->setSignInEmail(QStringLiteral(" jane@example.org\n"));
    pane->setSignInPassword(QStringLiteral(" secret "));
    awaitTask(pane->signIn());
    // The e-mail is sent trimmed of its leading space and trailing newline, while the password
    // keeps its surrounding spaces.
    EXPECT_EQ(loginBody().value(QStringLiteral("login")).toString(), QStringLiteral("jane@example.org"));
    EXPECT_EQ(loginBody().value(QStringLiteral("password")).toString(), QStringLiteral(" secret "));
    // Only the password field is emptied; the e-mail field keeps its untrimmed text.
    EXPECT_TRUE(pane->signInPassword().isEmpty());
    EXPECT_EQ(pane->signInEmail(), QStringLiteral(" jane@example.org\n"));
    EXPECT_EQ(pane->subtitle(), AccountSettingsPaneViewModel::signedInSubtitle);
    EXPECT_EQ(pane->sessionLine(), QStringLiteral("Signed in as Clinic"));
    // The profile loads asynchronously after the state change, so this polls until the user is
    // present and loading has finished.
    EXPECT_TRUE(eventually([this] { return pane->account().hasUser() && !pane->account().isLoading(); }))
        << "the new state loads the profile";
    EXPECT_EQ(pane->account().workplace(), QStringLiteral("Clinic"));

    // Scripts an empty JSON success for the logout request that signOut sends.
    replies.insert(logout, ScriptedReply::json(200, "{}"));
    awaitTask(pane->signOut());
    EXPECT_TRUE(eventually([this] { return !pane->account().hasUser(); })) << "signed out: the profile is cleared";
    EXPECT_TRUE(pane->sessionLine().isEmpty());
    EXPECT_EQ(pane->signInEmail(), QStringLiteral(" jane@example.org\n")) << "the fields are not reset";
}

TEST_F(AccountSettingsPaneViewModelTest, AFailedSignInKeepsTheFieldsAndTypingClearsItsError)
{
    // Scripts the server to refuse the sign-in with this message, which becomes the last auth
    // error.
    refuseSignIn("Wrong password");
    pane->setSignInEmail(QStringLiteral("jane@example.org"));
    pane->setSignInPassword(QStringLiteral("secret"));
    awaitTask(pane->signIn());
    EXPECT_EQ(auth.lastAuthError(), QStringLiteral("Wrong password"));
    EXPECT_EQ(pane->signInPassword(), QStringLiteral("secret"));
    // Any edit to the password clears the previous auth error.
    pane->setSignInPassword(QStringLiteral("secret2"));
    EXPECT_FALSE(auth.lastAuthError());
}

TEST_F(AccountSettingsPaneViewModelTest, TheSessionLineFollowsTheDisplayName)
{
    const struct {
        const char* name;
        std::optional<QString> workplace;
        QString line;
    } cases[] = {
        {"with a name", QStringLiteral("Clinic"), QStringLiteral("Signed in as Clinic")},
        {"the account did not load", std::nullopt, QStringLiteral("Signed in with an active session.")},
    };
    // Both cases run on the same pane, so the second also checks that an earlier name does not
    // linger once the account fails to load.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // signInAs scripts the session for the given workplace, and refresh(true) makes auth apply
        // it.
        signInAs(c.workplace);
        awaitTask(auth.refresh(true));
        EXPECT_EQ(pane->sessionLine(), c.line);
    }
}

TEST_F(AccountSettingsPaneViewModelTest, APasswordChangeReplacesTheErrorWithItsSentenceUntilAReload)
{
    signInAs(QStringLiteral("Clinic"));
    awaitTask(auth.refresh(true));
    EXPECT_TRUE(eventually([this] { return pane->account().hasUser() && !pane->account().isLoading(); }));
    // Plants an error so the test can check that passwordChanged replaces it.
    pane->account().setErrorMessage(QStringLiteral("Earlier failure"));
    pane->passwordChanged();
    EXPECT_FALSE(pane->account().errorMessage());
    EXPECT_EQ(pane->account().successMessage(), AccountSettingsPaneViewModel::passwordUpdatedMessage);
    // A reload of the account keeps the success message.
    awaitTask(pane->account().load(false));
    EXPECT_EQ(pane->account().successMessage(), AccountSettingsPaneViewModel::passwordUpdatedMessage);
    // Starting another password change is what clears it.
    pane->passwordChangeStarted();
    EXPECT_FALSE(pane->account().successMessage());
}

TEST_F(AccountSettingsPaneViewModelTest, ANewDisplayNameLoadsTheAccountAndChecksTheTermsAgain)
{
    const QByteArray termsStatus = "/cloud/api/brivelCloud/terms/status";
    // The terms status reply needs no acceptance, so no terms error is expected.
    replies.insert(termsStatus, ScriptedReply::json(200, R"({"requiresAcceptance":false,"requiredVersion":"7"})"));
    // Counts the requests that reached the terms status path; each check of the terms adds one.
    const auto checks = [&] { return targets().count(termsStatus); };
    GatewayBrivelCloudTermsCoordinator& terms = pane->termsCoordinator();

    signInAs(QStringLiteral("Clinic"));
    awaitTask(auth.refresh(true));
    // The first signed-in state triggers exactly one terms check.
    ASSERT_TRUE(eventually([&] { return checks() == 1 && !terms.isLoading(); }));
    EXPECT_EQ(pane->account().workplace(), QStringLiteral("Clinic"));
    EXPECT_FALSE(pane->brivelCloudTermsError());

    // The session refreshed under another name: the same account, a new state.
    signInAs(QStringLiteral("Riverside"));
    awaitTask(auth.refresh(true));
    ASSERT_TRUE(eventually([&] { return checks() == 2 && !terms.isLoading(); }));
    EXPECT_EQ(pane->account().workplace(), QStringLiteral("Riverside"));

    // The same state again checks nothing.
    awaitTask(auth.refresh(true));
    // Runs queued events so that a stray check scheduled by this refresh would already be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(checks(), 2);
}
