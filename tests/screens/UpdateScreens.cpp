// The update dialog of a check the user asked for, and the critical-update alert.
#include "tests/screens/ScreenFixture.h"
#include "tests/screens/ScreenRegistry.h"

#include "BrivelGateway/App/GatewayAlerts.h"
#include "BrivelGateway/Updates/GatewayUpdateCheckView.h"
#include "BrivelGateway/Updates/GatewayUpdateCheckViewModel.h"
#include "BrivelGateway/Updates/GatewayVersionPolicyService.h"

#include <QMessageBox>

#include <functional>

namespace {

// The model is declared first, so the window, destroyed in reverse order, goes before the model it
// was built from.
struct UpdateDialog {
    // The callback takes a URL, does nothing and returns true.
    GatewayUpdateCheckViewModel model{[](const QUrl&) { return true; }};
    std::unique_ptr<QWidget> window;
};

ShownScreen showDialog(const std::function<void(GatewayUpdateCheckViewModel&)>& state)
{
    auto dialog = std::make_shared<UpdateDialog>();
    // The state is set before the window is made, so the window is built from a model already in
    // that state.
    state(dialog->model);
    dialog->window = GatewayUpdateCheckView::makeWindow(dialog->model);
    dialog->window->show();
    return {dialog, dialog->window.get()};
}

ShownScreen showCriticalAlert(ScreenFixture&)
{
    // The alert is passed as a static member of the policy service, so no fixture data is needed.
    std::shared_ptr<QMessageBox> box = GatewayAlerts::messageBox(GatewayVersionPolicyService::criticalUpdateAlert);
    box->show();
    return {box, box.get()};
}

// All three dialog states share the view's content size.
const QSize dialog = GatewayUpdateCheckView::contentSize;
const QStringList always = {QStringLiteral("Software Update"), QStringLiteral("Close")};

// The three dialog states differ only in the call that sets the model's state.
const ScreenRegistration updateScreens{{
    {QStringLiteral("update"), QStringLiteral("checking"), dialog, always + QStringList{QStringLiteral("Checking for updates…")},
     [](ScreenFixture&) { return showDialog([](auto& model) { model.showChecking(); }); }},
    {QStringLiteral("update"), QStringLiteral("up-to-date"), dialog,
     always + QStringList{QStringLiteral("Brivel Gateway is up to date.")},
     [](ScreenFixture&) { return showDialog([](auto& model) { model.showUpToDate(); }); }},
    {QStringLiteral("update"), QStringLiteral("available"), dialog,
     always + QStringList{QStringLiteral("Brivel Gateway 2.4 (58) is available."), QStringLiteral("Version 2.4 (58)"),
                          QStringLiteral("Open Download Page")},
     [](ScreenFixture&) {
         return showDialog([](auto& model) {
             // The second value is the one the "available" state's texts expect, "2.4 (58)".
             model.showUpdate({QStringLiteral("2.4.0"), QStringLiteral("2.4 (58)"), std::nullopt,
                               QUrl(QStringLiteral("https://brivel.cloud/gateway/download"))});
         });
     }},
    // The message box lays itself out: this is the size it takes offscreen.
    {QStringLiteral("update"), QStringLiteral("critical-alert"), QSize(261, 158),
     {QStringLiteral("Critical Update Available"),
      QStringLiteral("A critical Brivel Gateway update is available. Getting it now is strongly recommended: Check for "
                     "Updates… shows where to download it."),
      QStringLiteral("Check for Updates…"), QStringLiteral("Later")},
     showCriticalAlert},
}};

} // namespace
