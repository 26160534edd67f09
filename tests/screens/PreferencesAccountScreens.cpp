// The account pane of the preferences signed out and signed in, the password sheet after a refused
// entry, and the bug report form while a report is sent and once it is written whole. Each draws with a sign-in model of its own,
// so no other screen sees what happened here.
#include "tests/screens/ScreenFixture.h"
#include "tests/screens/ScreenRegistry.h"

#include "BrivelAPI/api/BugReportAPI/BrvBugReportAPI.h"
#include "BrivelGateway/App/BrivelAuthViewModel.h"
#include "BrivelGateway/Preferences/AccountSettingsPane.h"
#include "BrivelGateway/Preferences/BugReportView.h"
#include "BrivelGateway/Preferences/GatewayChangePasswordSheet.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Eventually.h"

#include <QPlainTextEdit>
#include <QPushButton>

using namespace std::chrono_literals;

namespace {

// Scripted before each pane loads and removed once it has, so later screens find no terms answer.
const QByteArray termsStatus = "/cloud/api/brivelCloud/terms/status";

// Holds a sign-in model of its own next to the pane that uses it. Members are destroyed in reverse
// order, so the pane goes before the model it refers to.
struct ShownPane {
    explicit ShownPane(GatewayApplication& application) : auth(application.settings(), application.notifications()) {}

    BrivelAuthViewModel auth;
    std::unique_ptr<AccountSettingsPane> pane;
};

// Signs the fixture in or out, then scripts the user details (signed in only) and the terms
// status. It refreshes the own sign-in model before building the pane, shows the pane, and for a
// workplace waits until the pane has loaded its account and terms.
ShownScreen showPane(ScreenFixture& fixture, const std::optional<QString>& workplace)
{
    fixture.signIn(workplace);
    if (workplace) {
        // The workplace fills both %1 places: the user's workplace and the default entry of the
        // workplace list. The pane then shows it as the signed-in workplace.
        fixture.replies().insert("/cloud/api/user/42", ScriptedReply::json(200, QStringLiteral(
            R"({"id": 42, "createdDate": "c", "updatedDate": "u", "emailVerified": true, "features": [],
            "role": {"id": 1, "name": "r"}, "status": "Active", "showNotifyPatientsFromDownload": false,
            "isImportEnabled": true, "isBrivelEnabled": true, "title": "Dr.", "firstName": "Jane",
            "lastName": "Moreau", "profession": "Radiologist", "email": "jane@northside.example",
            "workplace": "%1", "workplaces": [{"name": "%1", "isDefault": true}, {"name": "Riverside Imaging",
            "isDefault": false}]})").arg(*workplace).toUtf8()));
    }
    // No acceptance is required, so no terms sheet opens over the pane.
    fixture.replies().insert(termsStatus, ScriptedReply::json(200, R"({"requiresAcceptance": false})"));
    auto shown = std::make_shared<ShownPane>(fixture.application());
    // Awaited before the pane exists, so the pane starts from a finished sign-in state.
    awaitTask(shown->auth.refresh(true));
    shown->pane = std::make_unique<AccountSettingsPane>(shown->auth, fixture.application().notifications(),
                                                        [](const QUrl&) {});
    shown->pane->resize(650, 640);
    shown->pane->show();
    if (workplace) {
        // The result is not checked here. If loading never ends, the picture is still taken.
        eventually([&pane = *shown->pane] {
            return pane.model().account().hasUser() && !pane.model().termsCoordinator().isLoading();
        });
        fixture.signIn(std::nullopt);   // the pane keeps what it loaded; the screens after start signed out
    }
    fixture.replies().remove(termsStatus);
    return {shown, shown->pane.get()};
}

// Signed in, but the account details do not load: the cloud answers with an error.
ShownScreen showPaneLoadError(ScreenFixture& fixture)
{
    // Scripts terms and user details in two steps: first a sign-in and refresh that succeed, then
    // a failing user answer.
    fixture.signIn(QStringLiteral("Northside Clinic"));
    fixture.replies().insert(termsStatus, ScriptedReply::json(200, R"({"requiresAcceptance": false})"));
    auto shown = std::make_shared<ShownPane>(fixture.application());
    awaitTask(shown->auth.refresh(true));
    // Inserted only after the refresh has finished, so only requests made from here on get the
    // 500. The expected text names that code.
    fixture.replies().insert("/cloud/api/user/42", ScriptedReply::json(500, "{}"));
    shown->pane = std::make_unique<AccountSettingsPane>(shown->auth, fixture.application().notifications(),
                                                        [](const QUrl&) {});
    shown->pane->resize(650, 640);
    shown->pane->show();
    // Waits until the error is set and both the account and terms loads have stopped. Otherwise a
    // spinner could be drawn instead of the error.
    if (!eventually([&pane = *shown->pane] {
            return pane.model().account().errorMessage().has_value() && !pane.model().account().isLoading()
                && !pane.model().termsCoordinator().isLoading();
        }))
        qFatal("The account details did not fail to load");
    // Like showPane, this ends signed out and without the terms answer, so the next screen starts
    // clean.
    fixture.signIn(std::nullopt);
    fixture.replies().remove(termsStatus);
    return {shown, shown->pane.get()};
}

// Needs no fixture: the sheet is drawn on its own, with an empty callback.
ShownScreen showPasswordError(ScreenFixture&)
{
    auto sheet = std::make_shared<GatewayChangePasswordSheet>(std::function<void()>());
    sheet->resize(GatewayChangePasswordSheet::idealContentSize);
    sheet->show();
    sheet->model().setCurrentPassword(QStringLiteral("current"));
    sheet->model().setNewPassword(QStringLiteral("new-password"));
    // The confirmation differs from the new password by one letter, so validate reports that the
    // passwords do not match.
    sheet->model().setConfirmPassword(QStringLiteral("new-pasword"));
    sheet->model().validate();
    return {sheet, sheet.get()};
}

// A filled-in form submitted to a cloud that answers the report with `reply`.
std::shared_ptr<BugReportView> submittedBugReport(ScreenFixture& fixture, const ScriptedReply& reply)
{
    // Scripted before the form is built, so the submit below meets this answer.
    fixture.replies().insert("/cloud/api/bugReport", reply);
    auto model = std::make_unique<GatewayBugReportViewModel>(std::make_shared<BrvBugReportAPI>(),
                                                             fixture.application().settings());
    model->setReproducible(true);
    model->setDescriptionText(QStringLiteral("The listener stopped after the third study.\n1. Send three studies"));
    auto form = std::make_shared<BugReportView>(std::move(model), [] {}, [](QWidget&) { return QStringList(); });
    form->resize(760, 620);
    form->show();
    // Clicks each button labelled exactly "Submit". If none is found, nothing is sent and the
    // screen shows the unsent form.
    for (QPushButton* button : form->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Submit"))
            button->click();
    }
    return form;
}

ShownScreen showBugReportSending(ScreenFixture& fixture)
{
    ScriptedReply slow = ScriptedReply::json(200, "{}");
    slow.delay = 3s;   // answered after the picture is taken
    auto form = submittedBugReport(fixture, slow);
    return {form, form.get()};
}

// The cloud has the whole report and holds its reply: the form waits, and Cancel can no longer stop it.
ShownScreen showBugReportWaitingForReply(ScreenFixture& fixture)
{
    ScriptedReply held = ScriptedReply::json(200, "{}");
    held.fault = ScriptedReply::Fault::holdUntilReleased;   // never released: answered after the picture
    auto form = submittedBugReport(fixture, held);
    // Sending with cancel no longer allowed is the state after the whole report has been written.
    // A held reply keeps it there.
    if (!eventually([&model = form->model()] { return model.isSending() && !model.canCancelSending(); }))
        qFatal("The bug report was not written whole");
    return {form, form.get()};
}

// The account pane screens share one size with showPane's resize, 650 by 640.
const ScreenRegistration preferencesAccountScreens{{
    {QStringLiteral("preferences-account"), QStringLiteral("signed-out"), QSize(650, 640),
     {QStringLiteral("Account"), QStringLiteral("Signed out"), QStringLiteral("Sign In"),
      QStringLiteral("Open Brivel MD")},
     [](ScreenFixture& fixture) {
         return showPane(fixture, std::nullopt);
     }},
    {QStringLiteral("preferences-account"), QStringLiteral("signed-in"), QSize(650, 640),
     {QStringLiteral("Signed in as Northside Clinic"), QStringLiteral("Change Password…"),
      QStringLiteral("Edit Profile"), QStringLiteral("Personal Information")},
     [](ScreenFixture& fixture) {
         return showPane(fixture, QStringLiteral("Northside Clinic"));
     }},
    {QStringLiteral("preferences-account"), QStringLiteral("load-error"), QSize(650, 640),
     {QStringLiteral("Signed in as Northside Clinic"), QStringLiteral("Retry"),
      QStringLiteral("Brivel Cloud answered with an error (500).")},
     showPaneLoadError},
    {QStringLiteral("password"), QStringLiteral("error"), GatewayChangePasswordSheet::idealContentSize,
     {QStringLiteral("Change Password"), QStringLiteral("New passwords do not match.")}, showPasswordError},
    {QStringLiteral("bug-report"), QStringLiteral("sending"), QSize(760, 620),
     {QStringLiteral("Feedback Assistant"), QStringLiteral("Issue is reproducible"), QStringLiteral("Sending..."),
      QStringLiteral("Cancel")},
     showBugReportSending},
    {QStringLiteral("bug-report"), QStringLiteral("waiting-for-reply"), QSize(760, 620),
     {QStringLiteral("Feedback Assistant"), QStringLiteral("Sending files 100%"), QStringLiteral("Cancel")},
     showBugReportWaitingForReply},
}};

} // namespace
