// The tray icon's popover in its states.
#include "tests/screens/ScreenFixture.h"
#include "tests/screens/ScreenRegistry.h"

#include "BrivelGateway/Tray/BrivelGatewayMenuViewModel.h"
#include "BrivelGateway/Updates/GatewayUpdaterService.h"
#include "BrivelGateway/Updates/GatewayVersionPolicyService.h"
#include "BrivelGateway/Tray/StatusBarController.h"
#include "tests/support/Eventually.h"

#include <QWidget>

using namespace std::chrono_literals;

namespace {

// Describes one popover state to draw. Each screen names only the fields it changes, so the rest
// keep these defaults. For example, "checking" sets only the workplace and `opened = false`, so it
// is drawn with the listener off and the cloud online.
struct PopoverState {
    std::optional<QString> workplace = std::nullopt;   // none: signed out
    bool listening = false;
    // Picks the ping answer in showPopover. True scripts a 200 with an empty JSON object. False
    // scripts a 503 with an empty body, which the "listener-off" screen expects to read as an
    // unreachable cloud.
    bool cloudOnline = true;
    std::optional<QString> updateMessage = std::nullopt;
    std::optional<QString> receivedFilesWaiting = std::nullopt;
    // When false, the ping answer is held back for a minute and showPopover does not wait for the
    // opening, so the popover is drawn mid-check.
    bool opened = true;                 // the opening's checks are done
};

// Builds the fixture's state in order: records, sign-in, ping answer, prompts, then setup. Only
// after that does it open a fresh popover. It returns the controller as the owner to keep alive,
// with its popover as the widget to draw.
ShownScreen showPopover(ScreenFixture& fixture, const PopoverState& wanted)
{
    GatewayApplication& application = fixture.application();
    // Restores the records before anything is shown. The settled check below compares the received
    // count with ScreenFixture::recordedImages.
    fixture.restoreRecords();
    fixture.signIn(wanted.workplace);
    fixture.replies().insert(ScreenFixture::ping, wanted.cloudOnline ? ScriptedReply::json(200, "{}")
                                                                     : ScriptedReply::json(503, ""));
    if (!wanted.opened)
        fixture.replies()[ScreenFixture::ping].delay = 60s;   // still checking when the picture is taken
    // The banner and waiting-files messages are set before completeSetup. An unset optional passes
    // nullopt, which screens without a banner rely on.
    application.appState().prompts()->setUpdateBannerMessage(wanted.updateMessage);
    application.appState().prompts()->setReceivedFilesWaitingMessage(wanted.receivedFilesWaiting);
    fixture.completeSetup();

    // The controller's model is built here from the application's parts, so listening can be set
    // for this screen without touching the application's own menu.
    auto model = std::make_unique<BrivelGatewayMenuViewModel>(BrivelGatewayMenuViewModel::Parts{
        application.appState(), application.authViewModel(), application.store(), application.settings(),
        application.notifications(), [] {}, {1h, 1h}});
    model->setListening(wanted.listening);
    // The model is moved into the controller. The shared pointer lets the returned ShownScreen
    // keep the controller, and through it the model, alive while the picture is taken.
    auto controller = std::make_shared<StatusBarController>(std::move(model), StatusBarController::Clock{});
    controller->togglePopover();
    // The opening asks for the counts without waiting for them: the picture waits for both.
    const auto settled = [&] {
        return !controller->menu().isAuthStatusLoading()
            && application.appState().counters()->receivedImagesCount() == ScreenFixture::recordedImages;
    };
    // Waits only for opened states. qFatal stops the whole run, so a popover still loading is
    // never drawn by mistake.
    if (wanted.opened && !eventually(settled))
        qFatal("The popover's opening did not finish its checks");
    return {controller, &controller->popover()};
}

// Size of every popover screen in this file.
const QSize popover{340, 500};
// Texts every popover state must show. Each registration appends the texts of its own state.
const QStringList always = {QStringLiteral("Brivel Gateway"),  QStringLiteral("Received Images"),
                            QStringLiteral("Uploaded Images"), QStringLiteral("Upload Failures"),
                            QStringLiteral("Open Dashboard"),  QStringLiteral("Check for Updates…"),
                            QStringLiteral("Preferences…"),    QStringLiteral("More")};

// The banner as each service words it: a newer version found by the updater, and the version
// policy's critical, outdated and long-offline notices.
QString foundUpdateBanner()
{
    // Builds the banner the updater words for a found version, so the screen shows exactly what
    // the service would produce for that version and download page.
    return GatewayUpdaterService::bannerText(
        {.version = QStringLiteral("2.4.0"), .displayVersion = QStringLiteral("2.4"), .releaseNotesUrl = std::nullopt,
         .downloadPageUrl = QUrl(QStringLiteral("https://brivel.com/gateway/download"))});
}

// The banner is captured by value because the builder runs later, after this function has
// returned.
ScreenState bannerScreen(const QString& state, const QString& banner)
{
    // The banner is both an expected text and the banner message. If the popover shows it cut
    // short, the check fails.
    return {QStringLiteral("popover"), state, popover, always + QStringList{banner}, [banner](ScreenFixture& fixture) {
                return showPopover(fixture, {.workplace = QStringLiteral("Northside Imaging"), .listening = true,
                                             .updateMessage = banner});
            }};
}

// Each entry gives a group, a state name, a size, the texts to find, and the builder that draws
// the screen.
const ScreenRegistration popoverScreens{{
    bannerScreen(QStringLiteral("update-found"), foundUpdateBanner()),
    bannerScreen(QStringLiteral("update-critical"), GatewayVersionPolicyService::criticalUpdateBanner),
    bannerScreen(QStringLiteral("update-outdated"), GatewayVersionPolicyService::nonCriticalUpdateBanner),
    bannerScreen(QStringLiteral("update-offline"), GatewayVersionPolicyService::longOfflineBanner),
    {QStringLiteral("popover"), QStringLiteral("signed-in"), popover,
     always + QStringList{QStringLiteral("Signed in as Northside Imaging"), QStringLiteral("Manage"), QStringLiteral("1,284"),
                          QStringLiteral("Sign out"), QStringLiteral("Connected to Brivel Cloud")},
     [](ScreenFixture& fixture) { return showPopover(fixture, {.workplace = QStringLiteral("Northside Imaging"), .listening = true}); }},
    {QStringLiteral("popover"), QStringLiteral("signed-out"), popover,
     always + QStringList{QStringLiteral("Sign in required"), QStringLiteral("Sign in")},
     [](ScreenFixture& fixture) { return showPopover(fixture, {.workplace = std::nullopt}); }},
    {QStringLiteral("popover"), QStringLiteral("checking"), popover,
     always + QStringList{QStringLiteral("Checking sign-in status…"), QStringLiteral("Checking…"),
                          QStringLiteral("Checking Brivel Cloud…")},
     [](ScreenFixture& fixture) {
         // Listening keeps its false default here. The held ping keeps the sign-in and cloud rows
         // checking.
         return showPopover(fixture, {.workplace = QStringLiteral("Northside Imaging"), .opened = false});
     }},
    {QStringLiteral("popover"), QStringLiteral("listener-on"), popover,
     always + QStringList{QStringLiteral("Stop Listener")},
     [](ScreenFixture& fixture) { return showPopover(fixture, {.workplace = QStringLiteral("Northside Imaging"), .listening = true}); }},
    {QStringLiteral("popover"), QStringLiteral("listener-off"), popover,
     always + QStringList{QStringLiteral("Start Listener"), QStringLiteral("Stopped"),
                          QStringLiteral("Brivel Cloud Unreachable")},
     [](ScreenFixture& fixture) {
         // Listening false gives "Stopped" and "Start Listener". The cloud offline gives the 503
         // ping and the unreachable text.
         return showPopover(fixture, {.workplace = QStringLiteral("Northside Imaging"), .cloudOnline = false});
     }},
    {QStringLiteral("popover"), QStringLiteral("received-waiting"), popover,
     always + QStringList{QStringLiteral("21 received images could not be stored: the disk is full")},
     [](ScreenFixture& fixture) {
         // The same sentence is both the waiting message and the expected text.
         return showPopover(fixture, {.workplace = QStringLiteral("Northside Imaging"), .listening = true,
                                      .receivedFilesWaiting = QStringLiteral(
                                          "21 received images could not be stored: the disk is full")});
     }},
    {QStringLiteral("popover"), QStringLiteral("update-notice"), popover,
     always + QStringList{QStringLiteral("Brivel Gateway 2.4 is available. Choose Check for Updates… to install it.")},
     [](ScreenFixture& fixture) {
         // Unlike the banner screens, this banner is a literal sentence, not one worded by a
         // service.
         return showPopover(fixture,
                            {.workplace = QStringLiteral("Northside Imaging"), .listening = true,
                             .updateMessage = QStringLiteral("Brivel Gateway 2.4 is available. Choose Check for Updates… to install it.")});
     }},
}};

} // namespace
