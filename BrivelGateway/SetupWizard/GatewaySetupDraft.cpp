/*
 * Builds the wizard's draft from saved settings, parses its typed fields through
 * ListenerSettingsRules, and resets groups of fields to defaults. listenerAddress is derived from
 * the port, so refreshListenerAddress has to run after portText changes for the shown address to
 * follow.
 */
#include "BrivelGateway/SetupWizard/GatewaySetupDraft.h"

#include "BrivelGateway/App/LocalListenerAddress.h"
#include "BrivelGateway/Settings/ListenerSettingsRules.h"
#include "BrivelGateway/Settings/Settings.h"

GatewaySetupDraft GatewaySetupDraft::fromSaved(const Settings& settings)
{
    const DCMListenerSettings saved = Settings::loadListenerSettings(settings.defaults());
    const Settings::AutoDelete retention = settings.effectiveAutoDelete();
    GatewaySetupDraft draft;
    draft.aeTitle = saved.aeTitle;
    draft.portText = QString::number(saved.port);
    // A saved listener with no announcement setting counts as announcing.
    draft.advertiseWithBonjour = saved.advertiseWithBonjour.value_or(true);
    const std::optional<QString> folder = settings.listenerDestinationFolder.value();
    if (folder && !folder->isEmpty())   // an empty path names no folder
        draft.destinationFolder = folder;
    draft.autoDeleteMode = retention.mode;
    // No saved retention value leaves the field empty, for example mode never gives an empty text.
    draft.autoDeleteValueText = retention.value ? QString::number(*retention.value) : QString();
    // The address is built from the saved number itself, the same port that portText was just made
    // from.
    draft.listenerAddress = localListenerEndpointText(saved.port);
    return draft;
}

std::optional<qint64> GatewaySetupDraft::parsedPort() const
{
    return ListenerSettingsRules::parsePort(portText);
}

std::optional<qint64> GatewaySetupDraft::parsedAutoDeleteValue() const
{
    return ListenerSettingsRules::parseDecimalInteger(autoDeleteValueText);
}

void GatewaySetupDraft::restoreListenerDefaults()
{
    const DCMListenerSettings defaults = DCMListenerSettings::defaults();
    aeTitle = defaults.aeTitle;
    portText = QString::number(defaults.port);
    // As in fromSaved, a default without an announcement setting counts as announcing.
    advertiseWithBonjour = defaults.advertiseWithBonjour.value_or(true);
    refreshListenerAddress();
}

void GatewaySetupDraft::restoreLocalDefaults()
{
    // No folder means the default incoming folder is used.
    destinationFolder.reset();
    autoDeleteMode = GatewayAutoDeleteMode::never;
    // The count is cleared along with mode never, which needs none.
    autoDeleteValueText.clear();
}

void GatewaySetupDraft::refreshListenerAddress()
{
    // A port that does not parse is passed on as none, leaving the shown text to
    // localListenerEndpointText.
    listenerAddress = localListenerEndpointText(parsedPort());
}
