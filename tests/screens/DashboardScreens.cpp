// The dashboard window as it opens before its content is built, with the application's menus
// (those of a desktop without a tray icon, which carry the popover's actions as well).
#include "tests/screens/ScreenFixture.h"
#include "tests/screens/ScreenRegistry.h"

#include "BrivelGateway/App/DashboardWindowController.h"
#include "BrivelGateway/App/GatewayAlerts.h"
#include "BrivelGateway/App/GatewayApplicationMenu.h"

#include <QMainWindow>
#include <QMenuBar>

namespace {

const ScreenRegistration dashboardScreens{{
    // The content's size and the menu bar's height in the desktop's default font.
    {QStringLiteral("dashboard"), QStringLiteral("empty"), QSize(1180, 860 + 19),
     {GatewayApplicationMenu::applicationMenuTitle, GatewayApplicationMenu::about, GatewayApplicationMenu::preferences,
      GatewayApplicationMenu::helpMenuTitle, GatewayApplicationMenu::emailFeedback, GatewayApplicationMenu::reportBug,
      GatewayApplicationMenu::checkForUpdates, GatewayApplicationMenu::setupWizard, GatewayApplicationMenu::quit},
     [](ScreenFixture& fixture) {
         GatewayApplication& application = fixture.application();
         auto controller = std::make_shared<DashboardWindowController>(WindowContentFactory{}, [&application](QMenuBar& bar) {
             GatewayApplicationMenu::fill(bar,
                                          {.notifications = application.notifications(),
                                           .store = application.store(),
                                           .settings = application.settings(),
                                           .auth = application.authViewModel(),
                                           .alerts = GatewayAlerts::standard()},
                                          true);
         });
         controller->show();
         return ShownScreen{controller, controller->window()};
     }},
}};

} // namespace
