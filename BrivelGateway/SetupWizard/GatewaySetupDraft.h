#pragma once

#include "BrivelGateway/Settings/GatewayAutoDeleteMode.h"

#include <QString>

#include <optional>

class Settings;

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

    // The saved listener, folder and retention settings, as the wizard starts from them.
    static GatewaySetupDraft fromSaved(const Settings& settings);

    // The port, when it is a whole number from 1 to 65535.
    std::optional<qint64> parsedPort() const;
    // The retention count as a whole number (not range-checked).
    std::optional<qint64> parsedAutoDeleteValue() const;

    // The listener's recommended title, port and announcement.
    void restoreListenerDefaults();
    // The default incoming folder, and files kept until they are deleted by hand.
    void restoreLocalDefaults();
    // The address this computer's listener is reached at on the draft's port.
    void refreshListenerAddress();

    bool operator==(const GatewaySetupDraft&) const = default;
};
