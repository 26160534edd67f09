/*
 * Turns a start failure into a critical alert with a single Quit button, logs it, and gives the
 * caller exit code 1.
 */
#include "BrivelGateway/Shell/GatewayStartFailure.h"

#include "BrivelGateway/App/GatewayAlerts.h"
#include "KorUtils/Log.h"

GatewayAlert GatewayStartFailure::alert(const QString& failure)
{
    return GatewayAlert{.messageText = messageText,
                        .informativeText = failure,
                        .buttons = {quitButton},
                        .style = QMessageBox::Critical};
}

int GatewayStartFailure::report(const QString& failure, GatewayAlerts& alerts)
{
    Log::d(QStringLiteral("BrivelGateway cannot start: ") + failure);
    // The answer is ignored: Quit is the only button, so every outcome returns 1.
    alerts.runModal(alert(failure));
    return 1;
}
