#pragma once

#include "BrivelGateway/Settings/GatewayAutoDeleteMode.h"

#include <QString>

#include <optional>

// The setup as the user edits it in the wizard, texts as typed; nothing here is saved until the
// wizard applies it.
struct GatewaySetupDraft {
    QString aeTitle = {};
    QString portText = {};
    bool advertiseWithBonjour = true;
    std::optional<QString> destinationFolder = std::nullopt;   // absolute path; none: the default incoming folder
    GatewayAutoDeleteMode autoDeleteMode = GatewayAutoDeleteMode::never;
    QString autoDeleteValueText = {};
    QString accountEmail = {};
    QString accountPassword = {};
    QString listenerAddress = {};   // "a.b.c.d:port", the address alone, or "Unavailable"

    bool operator==(const GatewaySetupDraft&) const = default;
};
