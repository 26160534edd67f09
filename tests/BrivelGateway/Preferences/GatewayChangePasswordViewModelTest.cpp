/*
 * Tests the change password view model directly: the order of its entry checks and their messages,
 * what it sends, that secrets are never printed, how cloud error codes become one sentence, its
 * alert state and dismissal, and the refusal of a second submission while one runs. The model is a
 * fixture member, so gtest constructs it before SetUp signs in. sentBodies reads the JSON bodies
 * sent to the change-password target since firstRequest.
 */
#include "BrivelGateway/Preferences/GatewayChangePasswordViewModel.h"

#include "tests/BrivelGateway/App/SignInFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/CapturedOutput.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Registers the cloud environment with gtest during static initialization, the same way as in the
// other test files.
const auto* const gatewayChangePasswordViewModelTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

using Model = GatewayChangePasswordViewModel;
using Alert = Model::PasswordChangeAlert;

class GatewayChangePasswordViewModelTest : public ScriptedCloudFixture<SignInWorld> {
protected:
    inline static const QByteArray changePassword = "/cloud/api/users/42/change-password";
    Model model;

    void SetUp() override
    {
        ScriptedCloudFixture::SetUp();
        signInAs(QStringLiteral("Clinic"));
    }
    void enter(const QString& current, const QString& entered, const QString& confirmation)
    {
        model.setCurrentPassword(current);
        model.setNewPassword(entered);
        model.setConfirmPassword(confirmation);
    }
    QList<QJsonObject> sentBodies() const
    {
        QList<QJsonObject> bodies;
        for (const RecordedRequest& request : server().requests().mid(firstRequest)) {
            if (request.target == changePassword)
                bodies << QJsonDocument::fromJson(request.body).object();
        }
        return bodies;
    }
};

} // namespace

// The checks run in this order: a blank current password (whitespace only counts as blank) comes
// first, even when everything is empty. Then a missing new password, then a missing confirmation,
// then a mismatch, where a trailing space or different case is enough. Each failure sets the error
// line and a failure alert whose OK does not close the sheet, and nothing is ever sent.
TEST_F(GatewayChangePasswordViewModelTest, EntriesThatBreakARuleAreReportedAndNeverSent)
{
    const struct {
        const char* current;
        const char* entered;
        const char* confirmation;
        QString error;
    } cases[] = {
        {"", "", "", Model::currentRequiredMessage},
        {" \n ", "new", "new", Model::currentRequiredMessage},
        {"old", "", "new", Model::newRequiredMessage},
        {"old", "new", "", Model::confirmRequiredMessage},
        {"old", "new", "new ", Model::mismatchMessage},
        {"old", "New", "new", Model::mismatchMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.current) + "/" + c.entered + "/" + c.confirmation);
        enter(QString::fromLatin1(c.current), QString::fromLatin1(c.entered), QString::fromLatin1(c.confirmation));
        awaitTask(model.save());
        EXPECT_EQ(model.errorMessage(), c.error);
        EXPECT_EQ(model.activeAlert(), Alert::failure(c.error)) << "the form's line and the alert both show it";
        EXPECT_FALSE(model.isSaving());
        EXPECT_FALSE(model.dismissAlert()) << "a failure's OK only closes the alert";
        // Typing into any entry clears the error. The next case's enter then overwrites all three
        // entries.
        model.setConfirmPassword(QStringLiteral("typed"));
        EXPECT_FALSE(model.errorMessage()) << "typing clears the error";
    }
    EXPECT_TRUE(sentBodies().isEmpty());
}

// The entries are sent exactly as typed: the spaces around the current password stay, and the
// composed and decomposed confirmations are each sent in their own form, yet they count as
// matching. CapturedOutput checks that nothing printed during the save contains the secrets.
TEST_F(GatewayChangePasswordViewModelTest, ASuccessSendsTheEntriesAsTypedAndNeverPrintsThem)
{
    replies.insert(changePassword, ScriptedReply::json(200, "{}"));
    const QString composed = QStringLiteral("caf\u00e9 pass");
    const QString decomposed = QStringLiteral("cafe\u0301 pass");
    enter(QStringLiteral(" old-secret "), composed, decomposed);
    CapturedOutput output;
    awaitTask(model.save());
    ASSERT_EQ(sentBodies().size(), 1) << "canonically equivalent entries match";
    const QJsonObject body = sentBodies().first();
    EXPECT_EQ(body.value("currentPassword").toString(), QStringLiteral(" old-secret "));
    EXPECT_EQ(body.value("newPassword").toString(), composed);
    EXPECT_EQ(body.value("confirmNewPassword").toString(), decomposed);
    EXPECT_FALSE(output.text().contains(QStringLiteral("old-secret")));
    EXPECT_FALSE(output.text().contains(QStringLiteral("pass")));

    EXPECT_EQ(model.activeAlert(), Alert::success());
    EXPECT_EQ(model.activeAlert()->id(), QStringLiteral("success"));
    EXPECT_FALSE(model.errorMessage());
    // The entries survive the success, and only clearEntries empties them. dismissAlert returns
    // true for a success, which lets the sheet close.
    EXPECT_EQ(model.currentPassword(), QStringLiteral(" old-secret ")) << "kept until the sheet closes";
    EXPECT_TRUE(model.dismissAlert());
    model.clearEntries();
    EXPECT_TRUE(model.currentPassword().isEmpty());
    EXPECT_TRUE(model.newPassword().isEmpty());
    EXPECT_TRUE(model.confirmPassword().isEmpty());
}

// Code 2001 always gives incorrectPasswordMessage, whatever the message says. Code 402 gives
// sessionExpiredMessage and 2000 gives mismatchMessage. Any other code shows the cloud's message
// trimmed, or fallbackMessage when the message is null. The alert id is "failure:" followed by
// that sentence.
TEST_F(GatewayChangePasswordViewModelTest, AFailureOfTheCloudBecomesOneSentence)
{
    const struct {
        const char* name;
        ScriptedReply reply;
        QString message;
    } cases[] = {
        {"incorrect password, whatever the message",
         ScriptedReply::json(400, R"({"errorCode":2001,"message":"Something else"})"), Model::incorrectPasswordMessage},
        {"expired session", ScriptedReply::json(400, R"({"errorCode":402,"message":"x"})"), Model::sessionExpiredMessage},
        {"the service's mismatch", ScriptedReply::json(400, R"({"errorCode":2000})"), Model::mismatchMessage},
        {"another code with a message", ScriptedReply::json(400, R"({"errorCode":900,"message":" Too short \n"})"),
         QStringLiteral("Too short")},
        {"another code without a message", ScriptedReply::json(400, R"({"errorCode":900,"message":null})"),
         Model::fallbackMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        replies.insert(changePassword, c.reply);
        enter(QStringLiteral("old"), QStringLiteral("new"), QStringLiteral("new"));
        awaitTask(model.save());
        EXPECT_EQ(model.errorMessage(), c.message);
        EXPECT_EQ(model.activeAlert(), Alert::failure(c.message));
        EXPECT_EQ(model.activeAlert()->id(), QStringLiteral("failure:") + c.message);
        EXPECT_EQ(model.newPassword(), QStringLiteral("new")) << "the entries stay for another try";
        // Clears the alert so the next case starts without one.
        model.dismissAlert();
    }
}

// While a save runs, submit returns false and a second save is ignored. Neither raises an alert,
// only one body is sent, and the first save still ends with the success alert.
TEST_F(GatewayChangePasswordViewModelTest, ASecondSubmissionWhileOneRunsIsRefusedWithoutAnAlert)
{
    replies.insert(changePassword, ScriptedReply::json(200, "{}"));
    enter(QStringLiteral("old"), QStringLiteral("new"), QStringLiteral("new"));
    QCoro::Task<> first = model.save();
    ASSERT_TRUE(model.isSaving());
    // awaitTask passes on submit's result, which is false when the submission is refused.
    EXPECT_FALSE(awaitTask(model.submit()));
    EXPECT_FALSE(model.activeAlert());
    awaitTask(model.save());
    EXPECT_FALSE(model.activeAlert()) << "a refused Save shows nothing";
    awaitTask(std::move(first));
    EXPECT_EQ(sentBodies().size(), 1);
    EXPECT_EQ(model.activeAlert(), Alert::success());
}
