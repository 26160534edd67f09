// The setup wizard's pages as a new user meets them, over the fixture's application, and the listener
// page with its port held by another program. Each draws with a model of its own.
#include "tests/screens/ScreenFixture.h"
#include "tests/screens/ScreenRegistry.h"

#include "BrivelGateway/SetupWizard/GatewaySetupWizardView.h"
#include "BrivelGateway/SetupWizard/GatewaySetupWizardViewModel.h"

#include <QTcpServer>

namespace {

struct ShownWizard {
    std::unique_ptr<QTcpServer> busyPort;
    std::unique_ptr<GatewaySetupWizardView> view;
};

ShownScreen showWizard(ScreenFixture& fixture, GatewaySetupStep step, bool holdPort = false)
{
    GatewayApplication& application = fixture.application();
    auto shown = std::make_shared<ShownWizard>();
    auto model = std::make_unique<GatewaySetupWizardViewModel>(
        GatewaySetupWizardViewModel::Services{application.settings(), application.store(), application.authViewModel()},
        GatewaySetupWizardViewModel::Options{std::chrono::hours(1), {}});
    shown->view = std::make_unique<GatewaySetupWizardView>(
        std::move(model), application.authViewModel(), application.notifications(),
        GatewaySetupWizardView::Options{.brivelMDAppStoreURL = {},
                                        .isBlockingPresentation = true,
                                        .onCompleted = {},
                                        .onDismissRequested = {},
                                        .chooseFolder = {},
                                        .chooseSaveLocation = {},
                                        .now = {}});
    GatewaySetupWizardViewModel& wizard = shown->view->viewModel();
    if (holdPort) {
        shown->busyPort = std::make_unique<QTcpServer>();
        shown->busyPort->listen(QHostAddress::Any, 0);
        wizard.updatePortText(QString::number(shown->busyPort->serverPort()));
        wizard.checkPortAvailabilityNow();
        wizard.refreshValidation(false, false);
    }
    wizard.setStep(step);
    shown->view->resize(1040, 700);
    shown->view->show();
    return {shown, shown->view.get()};
}

// The footer's Back button is on every page.
QStringList texts(const QStringList& more)
{
    return QStringList{QStringLiteral("Back")} + more;
}

const ScreenRegistration wizardScreens{{
    {QStringLiteral("wizard"), QStringLiteral("welcome"), QSize(1040, 700),
     texts({QStringLiteral("Continue"), QStringLiteral("What this wizard configures")}),
     [](ScreenFixture& fixture) { return showWizard(fixture, GatewaySetupStep::welcome); }},
    {QStringLiteral("wizard"), QStringLiteral("listener"), QSize(1040, 700),
     texts({QStringLiteral("Connection Settings"), QStringLiteral("Listener Endpoint"), QStringLiteral("Copy")}),
     [](ScreenFixture& fixture) { return showWizard(fixture, GatewaySetupStep::listener); }},
    {QStringLiteral("wizard"), QStringLiteral("listener-busy-port"), QSize(1040, 700),
     texts({QStringLiteral("Use Next Available Port")}),
     [](ScreenFixture& fixture) { return showWizard(fixture, GatewaySetupStep::listener, true); }},
    {QStringLiteral("wizard"), QStringLiteral("local-files"), QSize(1040, 700),
     texts({QStringLiteral("Storage Location"), QStringLiteral("Retention Policy")}),
     [](ScreenFixture& fixture) { return showWizard(fixture, GatewaySetupStep::localFiles); }},
    {QStringLiteral("wizard"), QStringLiteral("account-signed-out"), QSize(1040, 700),
     texts({QStringLiteral("Sign in now"), QStringLiteral("Skip for now")}),
     [](ScreenFixture& fixture) {
         fixture.signIn(std::nullopt);
         return showWizard(fixture, GatewaySetupStep::brivelAccount);
     }},
    {QStringLiteral("wizard"), QStringLiteral("summary"), QSize(1040, 700),
     texts({QStringLiteral("Finish Setup"), QStringLiteral("Preflight Checks")}),
     [](ScreenFixture& fixture) { return showWizard(fixture, GatewaySetupStep::summary); }},
}};

} // namespace
