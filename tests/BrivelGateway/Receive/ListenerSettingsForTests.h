#pragma once

#include "BrivelGateway/Settings/DCMListenerSettings.h"
#include "BrivelGateway/Settings/Settings.h"

#include <QString>

// Saves the listener a test starts: AE title GATEWAY on the port given, never announced on the network.
inline void saveListenerForTests(UserDefaults& defaults, quint16 port, bool enabled = true)
{
    DCMListenerSettings listener = DCMListenerSettings::defaults();
    listener.aeTitle = QStringLiteral("GATEWAY");
    listener.port = port;
    listener.isEnabled = enabled;
    listener.advertiseWithBonjour = false;
    Settings::saveListenerSettings(listener, defaults);
}
