#pragma once

#include "BrivelGateway/App/GatewayAlert.h"

#include <QString>

class GatewayAlerts;

// A failure that ends the start (the database, the storage folder, the single-instance lock): it is
// logged, and shown in an alert with its text, which names the path, since a user who started the
// gateway from the desktop would otherwise see nothing happen. Used on the GUI thread.
class GatewayStartFailure {
public:
    inline static const QString messageText = QStringLiteral("Brivel Gateway cannot start");
    inline static const QString quitButton = QStringLiteral("Quit");

    static GatewayAlert alert(const QString& failure);
    // Logs the failure and runs its alert; returns the program's exit code, 1.
    static int report(const QString& failure, GatewayAlerts& alerts);
};
