/*
 * Drives GatewaySignInViewModel over the fixture's auth model, prompts and scripted cloud. It
 * checks which input enables signing in and what the login request carries. It checks how the
 * success alert and its confirmation close the sheet, when an error message clears, and that
 * cancelling leaves a sign-in already sent to finish. Each test builds the model after raising the
 * sheet flag, as the dashboard does when it asks for the sheet.
 */
#include "BrivelGateway/App/GatewaySignInViewModel.h"

#include "tests/BrivelGateway/App/SignInFixture.h"
#include "tests/support/AwaitTask.h"

#include <gtest/gtest.h>

namespace {

// Registers the loopback cloud environment with gtest before any test runs. The pointer is kept
// only so the call can run at namespace scope.
const auto* const gatewaySignInViewModelTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

class GatewaySignInViewModelTest : public SignInFixture {
protected:
    std::unique_ptr<GatewaySignInViewModel> model;

    void SetUp() override
    {
        SignInFixture::SetUp();
        prompts.setShowSignInSheet(true);
        model = std::make_unique<GatewaySignInViewModel>(auth, prompts);
    }
    void TearDown() override
    {
        // The model is destroyed first, before anything the fixture tears down, since it was built
        // over the fixture's auth model and prompts.
        model.reset();
        SignInFixture::TearDown();
    }
};

} // namespace

// The e-mail is judged after trimming, so " \n " counts as empty. The password is taken as typed,
// so "   " is enough.
TEST_F(GatewaySignInViewModelTest, SigningInNeedsAnEmailThatIsNotBlankAndAPasswordAsTyped)
{
    const struct {
        const char* email;
        const char* password;
        bool canSignIn;
    } cases[] = {
        {"", "secret", false},
        {" \n ", "secret", false},
        {"jane@example.org", "", false},
        {"jane@example.org", "   ", true},
        {" jane@example.org ", "secret", true},
    };
    for (const auto& c : cases) {
        // Labels each case by e-mail and password, for example " \n /secret".
        SCOPED_TRACE(std::string(c.email) + "/" + c.password);
        model->setEmail(QString::fromLatin1(c.email));
        model->setPassword(QString::fromLatin1(c.password));
        EXPECT_EQ(model->canSignIn(), c.canSignIn);
    }
    model->setEmail(QStringLiteral("  "));
    // A blank e-mail makes the submit return without any REST request to the loopback cloud.
    awaitTask(model->submitSignIn());
    EXPECT_TRUE(targets().isEmpty()) << "nothing is sent for a blank e-mail";
}

TEST_F(GatewaySignInViewModelTest, ASuccessfulSignInIsConfirmedAndTheSheetGoesOnContinue)
{
    const struct {
        const char* name;
        std::optional<QString> workplace;
        QString message;
    } cases[] = {
        {"with the account's name", QStringLiteral("Clinic"), QStringLiteral("You are now signed in as Clinic.")},
        {"the account did not load", std::nullopt, QStringLiteral("You are now signed in.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case scripts the account reply and marks where its own requests begin. It then
        // rebuilds the model, so nothing from the previous case's alert carries over.
        acceptSignIn(c.workplace);
        firstRequest = server().requests().size();
        prompts.setShowSignInSheet(true);
        model = std::make_unique<GatewaySignInViewModel>(auth, prompts);
        model->setEmail(QStringLiteral(" jane@example.org "));
        model->setPassword(QStringLiteral(" secret "));
        awaitTask(model->submitSignIn());
        EXPECT_EQ(loginBody().value(QStringLiteral("login")).toString(), QStringLiteral("jane@example.org"));
        EXPECT_EQ(loginBody().value(QStringLiteral("password")).toString(), QStringLiteral(" secret "));
        EXPECT_TRUE(model->showSuccessAlert());
        // The message names the workplace when the account reply loaded one. Otherwise it is the
        // plain sentence.
        EXPECT_EQ(model->successMessage(), c.message);
        EXPECT_EQ(model->email(), QStringLiteral(" jane@example.org ")) << "the fields keep their text";
        EXPECT_TRUE(model->isPresented()) << "open until the alert is confirmed";
        model->confirmSuccess();
        EXPECT_FALSE(prompts.showSignInSheet());
        EXPECT_FALSE(model->isPresented());
        EXPECT_FALSE(model->showSuccessAlert());
    }
}

// An error clears on the first edit that changes a field's text, or when a sheet appears again.
// Setting a field to the text it already has is not an edit.
TEST_F(GatewaySignInViewModelTest, AFailureShowsUntilTheNextEditOrAppearance)
{
    refuseSignIn("Wrong password");
    model->setEmail(QStringLiteral("jane@example.org"));
    model->setPassword(QStringLiteral("wrong"));
    awaitTask(model->submitSignIn());
    EXPECT_EQ(model->errorText(), QStringLiteral("Wrong password"));
    EXPECT_FALSE(model->showSuccessAlert());
    model->setPassword(QStringLiteral("wrong!"));
    EXPECT_TRUE(model->errorText().isEmpty());

    // A second failed attempt brings the same error back before the edit checks.
    awaitTask(model->submitSignIn());
    model->setEmail(QStringLiteral("jane@example.org"));   // the same text: not an edit
    EXPECT_FALSE(model->errorText().isEmpty());
    model->setEmail(QStringLiteral("jane@example.orgx"));
    EXPECT_TRUE(model->errorText().isEmpty());

    awaitTask(model->submitSignIn());
    // A fresh model shows the earlier error at once, so the error outlives the model that
    // submitted; appeared() is what clears it.
    GatewaySignInViewModel next(auth, prompts);
    EXPECT_FALSE(next.errorText().isEmpty()) << "left from an earlier attempt";
    next.appeared();
    EXPECT_TRUE(next.errorText().isEmpty());
}

TEST_F(GatewaySignInViewModelTest, CancellingClosesTheSheetButNotTheSignInUnderWay)
{
    acceptSignIn(QStringLiteral("Clinic"));
    model->setEmail(QStringLiteral("jane@example.org"));
    model->setPassword(QStringLiteral("secret"));
    // The task is held, not awaited, so the login request is still in flight for the checks that
    // follow.
    QCoro::Task<> submitted = model->submitSignIn();
    EXPECT_TRUE(model->isChecking());
    EXPECT_FALSE(model->canSignIn());
    awaitTask(model->submitSignIn());   // a second one while the first runs changes nothing
    EXPECT_FALSE(model->showSuccessAlert());
    model->cancel();
    EXPECT_FALSE(prompts.showSignInSheet());
    model.reset();   // the sheet is gone
    // The first submit still runs to the end after its model is gone; only one login request went
    // out.
    awaitTask(std::move(submitted));
    EXPECT_TRUE(auth.isSignedIn()) << "the shared model still signed in";
    EXPECT_EQ(targets().count(login), 1);
}
