// The terms sheet over formatted terms, the listener pane after a refused save, the cloud transfer
// pane with every row shown, the whole preferences window as it opens, the window whose account pane
// asks for the terms with the sheet over it, and the account pane signed out after a refusal. Each
// builds its own models; the listener pane stores nothing, the parallel transfer key is put back as it
// was once the transfer pane has read it, and the account screens end signed out without their
// scripted terms.
#include "tests/screens/ScreenFixture.h"
#include "tests/screens/ScreenRegistry.h"

#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsAPI.h"
#include "BrivelGateway/App/BrivelAuthViewModel.h"
#include "BrivelGateway/Shell/PreferencesWindowController.h"
#include "BrivelGateway/Preferences/AccountSettingsPane.h"
#include "BrivelGateway/Preferences/BrivelGatewaySettingsView.h"
#include "BrivelGateway/Preferences/BrivelCloudSettingsPane.h"
#include "BrivelGateway/Terms/GatewayBrivelCloudTermsCoordinator.h"
#include "BrivelGateway/Terms/GatewayBrivelCloudTermsView.h"
#include "BrivelGateway/Preferences/ListenerSettingsPane.h"
#include "BrivelGateway/Settings/Settings.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Eventually.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>

namespace {

// The preferences window's detail area beside its sidebar.
const QSize paneSize(660, 640);
// The account pane as its own screens show it.
const QSize accountPaneSize(650, 640);

// Terms text shared by the terms sheet and the account terms screens. The expected texts take only
// its heading from it.
const QString formattedTerms = QStringLiteral(
    "**Brivel Cloud Terms & Conditions**, version 2025.3\n\n"
    "1. *Service.* Brivel Cloud stores the studies your gateway uploads and keeps them available to "
    "the members of your workplace.\n"
    "2. *Your data.* You remain responsible for the patient data you send; see the "
    "[privacy notice](https://brivel.example/privacy) for how it is protected.\n"
    "3. *Retention.* Studies are kept for the period your subscription names; ~~30 days~~ 90 days after "
    "it ends they are deleted.\n"
    "4. *Contact.* Questions go to <mailto:legal@brivel.example>; links such as [this](javascript:void(0)) "
    "are shown as text.\n\n"
    "5. *Availability.* The service may pause for maintenance, announced in advance where it can be.\n"
    "6. *Changes.* When these terms change you are asked to accept the new version before uploading again.\n"
    "7. *Accounts.* Each member signs in with an account of their own and keeps its password private.\n"
    "8. *Devices.* A gateway is registered to one workplace; moving it to another needs a new acceptance.\n"
    "9. *Fees.* Subscriptions are billed as your plan says; unpaid plans end after a notice period.\n"
    "10. *Law.* These terms follow the law of the place named in your subscription.\n\n"
    "Markup like <b>this</b> is shown as typed, and `code` keeps its *stars*.\n");

// Owns the coordinator the sheet reads. It is declared first, so the sheet is destroyed before it.
struct ShownTerms {
    GatewayBrivelCloudTermsCoordinator coordinator;
    std::unique_ptr<GatewayBrivelCloudTermsView> sheet;
};

// Scripts a status that requires version 2025.3 and the terms body. It then awaits the status
// check before building the sheet, so the sheet opens over loaded terms and its reason text.
ShownScreen showTerms(ScreenFixture& fixture)
{
    fixture.replies().insert("/cloud/api/brivelCloud/terms/status",
                             ScriptedReply::json(200, R"({"requiresAcceptance": true, "requiredVersion": "2025.3",
                                                          "reason": "T&Cs updated"})"));
    const QJsonObject terms{{"version", "2025.3"}, {"publishedAt", "2025-03-01T00:00:00Z"},
                            {"text", formattedTerms}, {"isActive", true}};
    fixture.replies().insert("/cloud/api/brivelCloud/terms", ScriptedReply::json(200, QJsonDocument(terms).toJson()));
    auto shown = std::make_shared<ShownTerms>();
    awaitTask(shown->coordinator.checkStatus());
    shown->sheet = std::make_unique<GatewayBrivelCloudTermsView>(shown->coordinator, [] {}, [] {});
    // Drawn at the same minimum size the registration gives for this screen.
    shown->sheet->resize(GatewayBrivelCloudTermsView::minimumWidth, GatewayBrivelCloudTermsView::minimumHeight);
    shown->sheet->show();
    return {shown, shown->sheet.get()};
}

// The pane's last argument returns nullopt for any input.
ShownScreen showListenerError(ScreenFixture& fixture)
{
    GatewayApplication& application = fixture.application();
    auto pane = std::make_shared<ListenerSettingsPane>(application.store(), application.settings(),
                                                       application.notifications(),
                                                       [](const std::optional<QString>&) { return std::nullopt; });
    pane->resize(paneSize);
    pane->show();
    // 70000 is above 65535, so save refuses it and shows the port range message the screen
    // expects.
    pane->model().setPortText(QStringLiteral("70000"));
    pane->model().save();   // refused: nothing is stored
    return {pane, pane.get()};
}

// A port another program holds, refused before anything is stored.
ShownScreen showListenerBusyPort(ScreenFixture& fixture)
{
    GatewayApplication& application = fixture.application();
    // The holder is declared before the pane, so the pane goes first and the port stays held while
    // the pane is shown.
    struct Shown {
        QTcpServer holder;
        std::unique_ptr<ListenerSettingsPane> pane;
    };
    auto shown = std::make_shared<Shown>();
    // Port 0 lets the system choose a free port. The pane is then given the number that was
    // actually bound.
    if (!shown->holder.listen(QHostAddress::Any, 0))
        qFatal("No port to hold");
    shown->pane = std::make_unique<ListenerSettingsPane>(application.store(), application.settings(),
                                                         application.notifications(),
                                                         [](const std::optional<QString>&) { return std::nullopt; });
    shown->pane->resize(paneSize);
    shown->pane->show();
    // Enabled before the port is set and saved, so the save checks the port in use.
    shown->pane->model().setEnabled(true);
    shown->pane->model().setPortText(QString::number(shown->holder.serverPort()));
    shown->pane->model().save();
    // An empty error means the busy port was accepted. The run stops rather than drawing that
    // state.
    if (shown->pane->model().errorMessageText().isEmpty())
        qFatal("The busy port was not refused");
    return {shown, shown->pane.get()};
}

// Reads the retrieve mode key before changing it. It sets the key to 1 only while the pane is
// built, then puts it back: the old value if there was one, otherwise the key is removed. The
// results of set and remove are ignored.
ShownScreen showTransfer(ScreenFixture& fixture)
{
    UserDefaults& defaults = fixture.application().settings().defaults();
    const std::optional<UserDefaults::Value> before = defaults.value(Settings::retrieveModeKey);
    (void)defaults.set(Settings::retrieveModeKey, qint64(1));
    auto pane = std::make_shared<BrivelCloudSettingsPane>(fixture.application().settings());
    (void)(before ? defaults.set(Settings::retrieveModeKey, *before) : defaults.remove(Settings::retrieveModeKey));
    pane->resize(paneSize);
    pane->show();
    return {pane, pane.get()};
}

// The window as it opens, over a sign-in model of its own with nobody signed in.
struct ShownWindow {
    explicit ShownWindow(GatewayApplication& application) : auth(application.settings(), application.notifications()) {}

    BrivelAuthViewModel auth;
    std::unique_ptr<BrivelGatewaySettingsView> view;
};

ShownScreen showWindow(ScreenFixture& fixture)
{
    // Signed out before the sign-in model is built, so the window opens at the signed-out account
    // pane.
    fixture.signIn(std::nullopt);
    GatewayApplication& application = fixture.application();
    auto shown = std::make_shared<ShownWindow>(application);
    shown->view = std::make_unique<BrivelGatewaySettingsView>(BrivelGatewaySettingsView::Services{
        shown->auth, application.store(), application.settings(), application.notifications()});
    // Same size the registration expects for the window screen.
    shown->view->resize(PreferencesWindowController::contentSize);
    shown->view->show();
    return {shown, shown->view.get()};
}

// The cloud asks the signed-in user of the Northside Clinic to accept its short terms.
const QList<QByteArray> accountTermsTargets{"/cloud/api/brivelCloud/terms/status", "/cloud/api/brivelCloud/terms",
                                            "/cloud/api/brivelCloud/terms/decline",
                                            "/cloud/api/authentication/logout"};

// Signs in and scripts a required acceptance, the terms body, a successful decline and a logout
// answer. Declining then can sign the user out.
void scriptAccountTerms(ScreenFixture& fixture)
{
    fixture.signIn(QStringLiteral("Northside Clinic"));
    fixture.replies().insert(accountTermsTargets[0],
                             ScriptedReply::json(200, R"({"requiresAcceptance": true, "requiredVersion": "2025.3",
                                                          "reason": "T&Cs updated"})"));
    const QJsonObject terms{{"version", "2025.3"}, {"publishedAt", "2025-03-01T00:00:00Z"},
                            {"text", formattedTerms}, {"isActive", true}};
    fixture.replies().insert(accountTermsTargets[1], ScriptedReply::json(200, QJsonDocument(terms).toJson()));
    fixture.replies().insert(accountTermsTargets[2], ScriptedReply::json(200, R"({"success": true, "action": "Decline"})"));
    fixture.replies().insert(accountTermsTargets[3], ScriptedReply::json(200, "{}"));
}

// Undoes scriptAccountTerms: signs out and removes every scripted target. Call it only after the
// screen has loaded what it needs.
void forgetAccountTerms(ScreenFixture& fixture)
{
    fixture.signIn(std::nullopt);
    for (const QByteArray& target : accountTermsTargets)
        fixture.replies().remove(target);
}

// Waits until the pane has a sheet and it is visible, and stops the run otherwise. The returned
// sheet belongs to the pane.
GatewayBrivelCloudTermsView* shownTermsSheet(const AccountSettingsPane& pane)
{
    if (!eventually([&pane] { return pane.termsSheet() && pane.termsSheet()->isVisible(); }))
        qFatal("The account pane did not ask for the terms");
    return pane.termsSheet();
}

// The window signed in, its account pane asking for the terms: the sheet hangs from the window's top
// edge, in the picture a child of the window drawn over it.
ShownScreen showAccountTerms(ScreenFixture& fixture)
{
    // Scripted before the refresh, so the account pane finds the user signed in and the terms
    // required.
    scriptAccountTerms(fixture);
    GatewayApplication& application = fixture.application();
    auto shown = std::make_shared<ShownWindow>(application);
    awaitTask(shown->auth.refresh(true));
    shown->view = std::make_unique<BrivelGatewaySettingsView>(BrivelGatewaySettingsView::Services{
        shown->auth, application.store(), application.settings(), application.notifications()});
    shown->view->resize(PreferencesWindowController::contentSize);
    shown->view->show();
    // The window's pane() is cast to the account pane whose terms sheet is awaited.
    GatewayBrivelCloudTermsView* sheet = shownTermsSheet(*qobject_cast<AccountSettingsPane*>(shown->view->pane()));
    // The sheet is already loaded, so the scripted answers can go, leaving later screens signed
    // out.
    forgetAccountTerms(fixture);
    // The window dimmed behind the sheet, and the sheet's edge, as the window system draws them.
    QWidget& window = *shown->view;
    // Adds a child of the window that fills `area` with a translucent color. The window owns it
    // through its parent, so it lives and dies with the window.
    const auto layer = [&window](const QRect& area, const QColor& color) {
        auto* painted = new QWidget(&window);
        painted->setGeometry(area);
        QPalette palette = painted->palette();
        palette.setColor(QPalette::Window, color);
        painted->setPalette(palette);
        painted->setAutoFillBackground(true);
        painted->show();
    };
    // Centres the sheet across the window with its top on the window's top edge, using integer
    // division. For example, a window 800 wide and a sheet 600 wide give x = (800 − 600) / 2 =
    // 100.
    const QRect sheetArea(QPoint((window.width() - GatewayBrivelCloudTermsView::minimumWidth) / 2, 0),
                          QSize(GatewayBrivelCloudTermsView::minimumWidth, GatewayBrivelCloudTermsView::minimumHeight));
    // Alpha 60 dims the whole window. The second layer, alpha 110, is one pixel wider on the left,
    // right and bottom, so a darker edge frames the sheet.
    layer(window.rect(), QColor(0, 0, 0, 60));
    layer(sheetArea.adjusted(-1, 0, 1, 1), QColor(0, 0, 0, 110));
    // Reparenting hides a widget in Qt, so it is hidden first and shown again once placed. Being
    // added after both layers, it stacks above them.
    sheet->hide();
    // Qt::Widget makes the sheet a plain child, drawn inside the window's picture rather than as a
    // window of its own.
    sheet->setParent(&window, Qt::Widget);
    sheet->setAutoFillBackground(true);
    sheet->setGeometry(sheetArea);
    sheet->show();
    // The window, not the sheet, is the widget drawn, so the dimming and the sheet appear
    // together.
    return {shown, &window};
}

// Same shape as ShownPane, with the pane destroyed before its sign-in model.
struct ShownAccountPane {
    explicit ShownAccountPane(GatewayApplication& application)
        : auth(application.settings(), application.notifications())
    {
    }

    BrivelAuthViewModel auth;
    std::unique_ptr<AccountSettingsPane> pane;
};

// The account pane after the user declined the terms in its sheet: signed out, saying why.
ShownScreen showAccountDeclined(ScreenFixture& fixture)
{
    scriptAccountTerms(fixture);
    GatewayApplication& application = fixture.application();
    auto shown = std::make_shared<ShownAccountPane>(application);
    awaitTask(shown->auth.refresh(true));
    shown->pane = std::make_unique<AccountSettingsPane>(shown->auth, application.notifications(), [](const QUrl&) {});
    shown->pane->resize(accountPaneSize);
    shown->pane->show();
    // Uses the scripted decline answer. The logout answer is there for the sign-out that follows.
    awaitTask(shownTermsSheet(*shown->pane)->model().decline());
    AccountSettingsPaneViewModel& model = shown->pane->model();
    if (!eventually([&model] { return !model.auth().isSignedIn() && !model.brivelCloudTermsErrorText().isEmpty(); }))
        qFatal("The declined terms did not sign out");
    forgetAccountTerms(fixture);
    return {shown, shown->pane.get()};
}

// Window and pane screens use the window's content size or the pane size, matching the resize each
// builder does.
const ScreenRegistration preferencesScreens{{
    {QStringLiteral("preferences-window"), QStringLiteral("account"), PreferencesWindowController::contentSize,
     {QStringLiteral("Account"), BrivelGatewaySettingsView::setupWizardTitle, QStringLiteral("Signed out"),
      QStringLiteral("Sign In")},
     showWindow},
    {QStringLiteral("terms"), QStringLiteral("formatted"),
     QSize(GatewayBrivelCloudTermsView::minimumWidth, GatewayBrivelCloudTermsView::minimumHeight),
     {QStringLiteral("Brivel Cloud Terms & Conditions"),
      QStringLiteral("Please review and accept the Terms & Conditions before using Brivel Cloud."),
      GatewayBrivelCloudTermsCoordinator::updatedReasonMessage,
      QStringLiteral("Please scroll to the end of the Terms and Conditions to continue."), QStringLiteral("Decline"),
      QStringLiteral("Accept")},
     showTerms},
    {QStringLiteral("preferences-account"), QStringLiteral("terms"), PreferencesWindowController::contentSize,
     {QStringLiteral("Account"), QStringLiteral("Brivel Cloud Terms & Conditions"),
      GatewayBrivelCloudTermsCoordinator::updatedReasonMessage, QStringLiteral("Decline"), QStringLiteral("Accept")},
     showAccountTerms},
    {QStringLiteral("preferences-account"), QStringLiteral("declined"), accountPaneSize,
     {QStringLiteral("Signed out"), QStringLiteral("Sign In"), GatewayBrivelCloudTermsCoordinator::declinedNotice},
     showAccountDeclined},
    {QStringLiteral("preferences-listener"), QStringLiteral("error"), paneSize,
     {QStringLiteral("Listener Settings"), QStringLiteral("Configure how Brivel Gateway receives local DICOM studies."),
      QStringLiteral("Status"), QStringLiteral("Enable Listener"), QStringLiteral("AE Title"), QStringLiteral("Port"),
      QStringLiteral("Timeout (seconds)"), QStringLiteral("Advertise With Bonjour"),
      QStringLiteral("Destination Folder"),
      QStringLiteral("Choose\u2026"), QStringLiteral("Reset to Default"),
      QStringLiteral("Port must be a number between 1 and 65535."), QStringLiteral("Reload"),
      QStringLiteral("Save Changes")},
     showListenerError},
    {QStringLiteral("preferences-listener"), QStringLiteral("busy-port"), paneSize,
     {QStringLiteral("Listener Settings"), QStringLiteral("Save Changes")},
     showListenerBusyPort},
    {QStringLiteral("preferences-transfer"), QStringLiteral("parallel"), paneSize,
     {QStringLiteral("Brivel Cloud Settings"), QStringLiteral("Parallel Transfers"),
      QStringLiteral("Applies to Brivel Cloud upload and retrieval."), QStringLiteral("Parallel Connection Limit"),
      QStringLiteral("Batch Uploads"), QStringLiteral("Files Per Request"), QStringLiteral("Compress to JPEG-LS"),
      QStringLiteral("Subscription Management"), QStringLiteral("Brivel MD"),
      QStringLiteral("You can manage Brivel Cloud subscriptions in Brivel MD.")},
     showTransfer},
}};

} // namespace
