/*
 * Carries out the wizard's finishing steps as free functions over the draft, Settings and Store:
 * checking the draft, writing its values into settings, restarting the listener, and stamping
 * completion. save relies on problemBeforeSaving having passed, and restartListener starts the
 * listener from what save wrote.
 */
#include "BrivelGateway/SetupWizard/GatewaySetupApply.h"

#include "BrivelGateway/App/Store.h"
#include "BrivelGateway/Receive/StoreListenerService.h"
#include "BrivelGateway/Settings/ListenerSettingsRules.h"
#include "BrivelGateway/Settings/Settings.h"

#include <QDateTime>

namespace GatewaySetupApply {

std::optional<QString> problemBeforeSaving(const GatewaySetupDraft& draft)
{
    // The port is checked first, so a draft with both a bad port and missing retention reports
    // only the port.
    if (!draft.parsedPort())
        return ListenerSettingsRules::portInvalidMessage;
    // Mode never needs no count; any other mode needs the text to parse as a whole number.
    if (draft.autoDeleteMode != GatewayAutoDeleteMode::never && !draft.parsedAutoDeleteValue())
        return retentionMissingMessage;
    return std::nullopt;
}

void save(const GatewaySetupDraft& draft, Settings& settings)
{
    const bool keepsForever = draft.autoDeleteMode == GatewayAutoDeleteMode::never;
    // Starts from the stored listener settings, so fields the draft does not carry keep their
    // saved values.
    DCMListenerSettings listener = Settings::loadListenerSettings(settings.defaults());
    listener.aeTitle = ListenerSettingsRules::formattedAETitle(draft.aeTitle);
    // The stored port is used only for a draft that was saved without passing the check.
    listener.port = draft.parsedPort().value_or(listener.port);
    listener.isEnabled = true;
    listener.advertiseWithBonjour = draft.advertiseWithBonjour;
    Settings::saveListenerSettings(listener, settings.defaults());
    settings.listenerDestinationFolder = draft.destinationFolder;
    // The bookmark is reset so that no earlier bookmark stays paired with the newly chosen path.
    settings.listenerDestinationFolderBookmark = std::nullopt;
    settings.gatewayAutoDeleteMode = draft.autoDeleteMode;
    // A never-delete draft stores no value, whatever text its retention field holds.
    settings.gatewayAutoDeleteValue = keepsForever ? std::nullopt : draft.parsedAutoDeleteValue();
}

QCoro::Task<std::optional<QString>> restartListener(Store& store)
{
    StoreListenerService& service = store.listenerService();
    // The running listener is stopped so that it comes back with the settings just saved.
    if (service.isListening())
        service.stopListening();
    std::optional<QString> failure;
    try {
        // Any std::exception from starting the listener or waiting for it, within
        // listenerStartTimeoutSeconds, becomes the returned failure text.
        co_await store.startListenerAndWait(listenerStartTimeoutSeconds);
    } catch (const std::exception& error) {
        failure = QString::fromStdString(error.what());
    }
    // On failure the listener is stopped again rather than left in whatever state the failed start
    // reached.
    if (failure)
        service.stopListening();
    co_return failure;
}

void recordCompleted(Settings& settings)
{
    settings.gatewaySetupCompleted = true;
    settings.gatewaySetupCompletedAt = QDateTime::currentDateTimeUtc();
    settings.gatewaySetupVersion = setupVersion;
}

} // namespace GatewaySetupApply
