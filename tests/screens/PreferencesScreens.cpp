// The terms sheet over formatted terms, the listener pane after a refused save, the cloud transfer
// pane with every row shown, and the whole preferences window as it opens. Each builds its own models; the listener pane stores nothing, and the
// parallel transfer key is put back as it was once the transfer pane has read it.
#include "tests/screens/ScreenFixture.h"
#include "tests/screens/ScreenRegistry.h"

#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsAPI.h"
#include "BrivelGateway/App/BrivelAuthViewModel.h"
#include "BrivelGateway/App/PreferencesWindowController.h"
#include "BrivelGateway/Preferences/BrivelGatewaySettingsView.h"
#include "BrivelGateway/Preferences/BrivelCloudSettingsPane.h"
#include "BrivelGateway/Preferences/GatewayBrivelCloudTermsCoordinator.h"
#include "BrivelGateway/Preferences/GatewayBrivelCloudTermsView.h"
#include "BrivelGateway/Preferences/ListenerSettingsPane.h"
#include "BrivelGateway/Settings/Settings.h"
#include "tests/support/AwaitTask.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The preferences window's detail area beside its sidebar.
const QSize paneSize(660, 640);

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

struct ShownTerms {
    GatewayBrivelCloudTermsCoordinator coordinator;
    std::unique_ptr<GatewayBrivelCloudTermsView> sheet;
};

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
    shown->sheet->resize(GatewayBrivelCloudTermsView::minimumWidth, GatewayBrivelCloudTermsView::minimumHeight);
    shown->sheet->show();
    return {shown, shown->sheet.get()};
}

ShownScreen showListenerError(ScreenFixture& fixture)
{
    GatewayApplication& application = fixture.application();
    auto pane = std::make_shared<ListenerSettingsPane>(application.store(), application.settings(),
                                                       application.notifications(),
                                                       [](const std::optional<QString>&) { return std::nullopt; });
    pane->resize(paneSize);
    pane->show();
    pane->model().setPortText(QStringLiteral("70000"));
    pane->model().save();   // refused: nothing is stored
    return {pane, pane.get()};
}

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
    fixture.signIn(std::nullopt);
    GatewayApplication& application = fixture.application();
    auto shown = std::make_shared<ShownWindow>(application);
    shown->view = std::make_unique<BrivelGatewaySettingsView>(BrivelGatewaySettingsView::Services{
        shown->auth, application.store(), application.settings(), application.notifications()});
    shown->view->resize(PreferencesWindowController::contentSize);
    shown->view->show();
    return {shown, shown->view.get()};
}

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
    {QStringLiteral("preferences-listener"), QStringLiteral("error"), paneSize,
     {QStringLiteral("Listener Settings"), QStringLiteral("Configure how Brivel Gateway receives local DICOM studies."),
      QStringLiteral("Status"), QStringLiteral("Enable Listener"), QStringLiteral("AE Title"), QStringLiteral("Port"),
      QStringLiteral("Timeout (seconds)"), QStringLiteral("Advertise With Bonjour"),
      QStringLiteral("Destination Folder"),
      QStringLiteral("Choose\u2026"), QStringLiteral("Reset to Default"),
      QStringLiteral("Port must be a number between 1 and 65535."), QStringLiteral("Reload"),
      QStringLiteral("Save Changes")},
     showListenerError},
    {QStringLiteral("preferences-transfer"), QStringLiteral("parallel"), paneSize,
     {QStringLiteral("Brivel Cloud Settings"), QStringLiteral("Parallel Transfers"),
      QStringLiteral("Applies to Brivel Cloud upload and retrieval."), QStringLiteral("Parallel Connection Limit"),
      QStringLiteral("Batch Uploads"), QStringLiteral("Files Per Request"), QStringLiteral("Compress to JPEG-LS"),
      QStringLiteral("Subscription Management"), QStringLiteral("Brivel MD"),
      QStringLiteral("You can manage Brivel Cloud subscriptions in Brivel MD.")},
     showTransfer},
}};

} // namespace
