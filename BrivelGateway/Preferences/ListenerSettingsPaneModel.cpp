/*
 * Holds the listener settings as the user edits them and commits them on save(). Setters go
 * through assign(), which emits changed only when a value differs. appeared() and reload() fill
 * the fields from the stored listener record and destination folder. save() checks the fields,
 * probes the port, stores the values, stops and restarts the store listener service, and puts the
 * old stored values back when the new start fails. changed from the embedded
 * DimseListenerViewModel is forwarded, so status updates reach the pane through the same signal.
 */
#include "BrivelGateway/Preferences/ListenerSettingsPaneModel.h"

#include "BrivelGateway/App/GatewaySetupRequirement.h"
#include "BrivelGateway/App/Store.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/Receive/StoreListenerService.h"
#include "BrivelGateway/Settings/Settings.h"
#include "BrivelGateway/Receive/ListenerPortProbe.h"
#include "BrivelGateway/Settings/ListenerSettingsRules.h"

// Uses an empty PortCheck, so the real port probe and this process's port rights apply.
ListenerSettingsPaneModel::ListenerSettingsPaneModel(Store& store, Settings& settings,
                                                     NotificationCenter& notifications, FolderChooser chooseFolder,
                                                     QObject* parent)
    : ListenerSettingsPaneModel(store, settings, notifications, std::move(chooseFolder), PortCheck{}, parent)
{
}

ListenerSettingsPaneModel::ListenerSettingsPaneModel(Store& store, Settings& settings,
                                                     NotificationCenter& notifications, FolderChooser chooseFolder,
                                                     PortCheck portCheck, QObject* parent)
    : QObject(parent),
      m_store(store),
      m_settings(settings),
      m_notifications(notifications),
      m_canBind(portCheck.canBind ? std::move(portCheck.canBind) : PortBindCheck(&ListenerPortProbe::canBind)),
      m_portRights(portCheck.rights.value_or(ListenerPortRights::ofThisProcess())),
      m_chooseFolder(std::move(chooseFolder)),
      m_listener(store, settings, notifications)
{
    // Forwards status changes of the running listener, so statusText() reaches the view without a
    // separate signal.
    connect(&m_listener, &DimseListenerViewModel::changed, this, &ListenerSettingsPaneModel::changed);
}

// Equal values return early, which keeps redundant or echoed updates from emitting changed.
template <typename T>
void ListenerSettingsPaneModel::assign(T& field, const T& value)
{
    if (field == value)
        return;
    field = value;
    emit changed();
}

void ListenerSettingsPaneModel::setAETitle(const QString& aeTitle)
{
    assign(m_aeTitle, aeTitle);
}

void ListenerSettingsPaneModel::setPortText(const QString& portText)
{
    assign(m_portText, portText);
}

void ListenerSettingsPaneModel::setTimeoutText(const QString& timeoutText)
{
    assign(m_timeoutText, timeoutText);
}

void ListenerSettingsPaneModel::setAdvertiseWithBonjour(bool advertise)
{
    assign(m_advertiseWithBonjour, advertise);
}

void ListenerSettingsPaneModel::setEnabled(bool enabled)
{
    assign(m_isEnabled, enabled);
}

QString ListenerSettingsPaneModel::destinationFolderText() const
{
    // No chosen folder shows the listener's default storage path, which is also where the folder
    // chooser opens.
    return m_destinationFolder.value_or(DimseListenerViewModel::defaultStoragePath());
}

// m_didLoad is set before reload(), so the stored values are read only once and later appearances
// keep the edits.
void ListenerSettingsPaneModel::appeared()
{
    if (m_didLoad)
        return;
    m_didLoad = true;
    reload();
}

void ListenerSettingsPaneModel::reload()
{
    // Port and timeout become decimal text for the fields, so 104 shows as "104".
    const DCMListenerSettings record = Settings::loadListenerSettings(m_settings.defaults());
    m_aeTitle = record.aeTitle;
    m_portText = QString::number(record.port);
    m_timeoutText = QString::number(record.timeout);
    // A record with no value for Bonjour or enabled reads as on.
    m_advertiseWithBonjour = record.advertiseWithBonjour.value_or(true);
    m_isEnabled = record.isEnabled.value_or(true);
    // None here means the default folder.
    m_destinationFolder = m_settings.listenerDestinationFolder.value();
    m_errorMessage.reset();
    // Refreshes the listener status, then one changed signal updates every widget.
    m_listener.refresh();
    emit changed();
}

std::optional<qint64> ListenerSettingsPaneModel::parseTyped(const QString& text)
{
    // " 104" or "104 " gives none, and save() refuses it as an invalid number.
    if (text != text.trimmed())
        return std::nullopt;   // read as typed: a blank around the digits is no number
    return ListenerSettingsRules::parseDecimalInteger(text);
}

// On any refusal, refuse() sets the message and emits changed, and the edits stay in the fields.
void ListenerSettingsPaneModel::save()
{
    // Clears an earlier message. A successful save later emits changed through reload().
    m_errorMessage.reset();
    const auto refuse = [this](const QString& message) {
        m_errorMessage = message;
        emit changed();
    };
    // An AE title the listener cannot use would be stored and then refused by every peer.
    if (ListenerSettingsRules::aeTitleHasError(m_aeTitle))
        return refuse(*ListenerSettingsRules::aeTitleHint(m_aeTitle));
    // The formatted title is what gets stored; the field shows it after the closing reload().
    const QString aeTitle = ListenerSettingsRules::formattedAETitle(m_aeTitle);
    const std::optional<qint64> port = parseTyped(m_portText);
    // "0" and "65536" are refused, and so is text that does not parse; "104" passes.
    if (!port || *port < 1 || *port > 65535)
        return refuse(portInvalidMessage);
    const std::optional<qint64> timeout = parseTyped(m_timeoutText);
    if (!timeout || *timeout < 1 || *timeout > 600)
        return refuse(timeoutInvalidMessage);

    StoreListenerService& listener = m_store.listenerService();
    // Taken before anything is stopped, so it knows whether the old listener must be restarted
    // after a failed start.
    const bool wasListening = m_listener.isListening();
    // The stored record is the base for the new one, so fields this pane does not edit carry over,
    // and it is the rollback copy if the start fails.
    const DCMListenerSettings current = Settings::loadListenerSettings(m_settings.defaults());
    // A listener that setup still blocks is not started, so its port is not probed.
    const bool willStart = m_isEnabled && !isGatewaySetupRequired(m_settings);
    // As the wizard checks: the running listener's own port counts as free.
    const bool ownPort = listener.isListening() && current.port == *port;
    if (willStart && !ownPort && !m_canBind(*port, listener.bindAddress()))
        return refuse(m_portRights.unavailableMessage(*port));

    // Kept so a failed start can put the old folder and bookmark back.
    const std::optional<QString> currentFolder = m_settings.listenerDestinationFolder.value();
    const std::optional<QByteArray> currentBookmark = m_settings.listenerDestinationFolderBookmark.value();
    DCMListenerSettings record = current;
    record.aeTitle = aeTitle;
    record.port = *port;
    record.timeout = *timeout;
    record.isEnabled = m_isEnabled;
    record.advertiseWithBonjour = m_advertiseWithBonjour;
    Settings::saveListenerSettings(record, m_settings.defaults());
    m_settings.listenerDestinationFolder = m_destinationFolder;
    // No bookmark is kept: folder access needs none here.
    m_settings.listenerDestinationFolderBookmark = std::nullopt;

    // Switched off: the listener stops and the new values are stored without a start.
    if (!m_isEnabled) {
        listener.stopListening();
    } else {
        // stopListening() returns once the old socket is closed, so the same port opens again.
        if (wasListening)
            listener.stopListening();
        // Enabled while setup is still required: the values are stored, and the listener stays
        // stopped.
        if (willStart) {
            // The start reports its failure before it returns.
            std::optional<QString> failure;
            // startWatch exists only within this block and is the observer's context for this one
            // start; failure picks up the message the start posts.
            QObject startWatch;
            m_notifications.addObserver(NotificationNames::storeListenerError, &startWatch,
                                        [&failure](const QVariantMap& userInfo) {
                                            failure = userInfo.value(NotificationNames::messageKey).toString();
                                        });
            listener.startListening();
            // Counts as failed only when an error was posted and the listener is not running after
            // the start.
            if (failure && !listener.isListening()) {
                // Rolls the stored record, folder and bookmark back to the values read before the
                // save.
                Settings::saveListenerSettings(current, m_settings.defaults());
                m_settings.listenerDestinationFolder = currentFolder;
                m_settings.listenerDestinationFolderBookmark = currentBookmark;
                if (wasListening)
                    listener.startListening();
                m_listener.refresh();
                // For example, a failed move off port 104 ends with "… The listener keeps running
                // on port 104."
                return refuse(wasListening ? *failure + QStringLiteral(" The listener keeps running on port %1.").arg(current.port)
                                           : *failure);
            }
        }
    }
    // After a successful save the fields are reread from storage and the message is cleared.
    reload();
}

void ListenerSettingsPaneModel::chooseDestinationFolder()
{
    // With no chooser set, the Choose button does nothing.
    if (!m_chooseFolder)
        return;
    // The panel opens in the folder the pane shows, the default one when none was chosen.
    if (const std::optional<QString> chosen = m_chooseFolder(destinationFolderText()))
        assign(m_destinationFolder, std::optional<QString>(*chosen));
}

void ListenerSettingsPaneModel::resetDestinationFolder()
{
    // None puts the default folder in the label.
    assign(m_destinationFolder, std::optional<QString>());
}
