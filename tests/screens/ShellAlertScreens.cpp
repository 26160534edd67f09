// The alerts of the application shell that stand alone: quitting from the setup wizard on a desktop
// without a tray, and a start that a damaged database ends.
#include "tests/screens/ScreenRegistry.h"

#include "BrivelGateway/LocalStore/GatewayDatabaseError.h"
#include "BrivelGateway/Shell/GatewaySetupWizardWindowController.h"
#include "BrivelGateway/Shell/GatewayStartFailure.h"

namespace {

const ScreenRegistration shellAlertScreens{{
    {QStringLiteral("wizard"), QStringLiteral("quit-alert"), QSize(200, 144),
     {QStringLiteral("Quit Brivel Gateway?"), QStringLiteral("Quit"), QStringLiteral("Cancel")},
     [](ScreenFixture&) { return showAlert(GatewaySetupWizardWindowController::quitAlert()); }},
    {QStringLiteral("start-failure"), QStringLiteral("damaged-database"), QSize(241, 158),
     {QStringLiteral("Brivel Gateway cannot start"), QStringLiteral("Quit")},
     [](ScreenFixture&) {
         const GatewayDatabaseError damaged(GatewayDatabaseError::Kind::damaged, {},
                                            QStringLiteral("/home/radiology/.local/share/BrivelGateway/BrivelGateway.sqlite"));
         return showAlert(GatewayStartFailure::alert(QString::fromUtf8(damaged.what())));
     }},
}};

} // namespace
