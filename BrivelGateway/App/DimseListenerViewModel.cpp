/*
 * Keeps a GUI-side snapshot of the DIMSE listener. refresh() reloads the saved listener record,
 * asks the store's listener service whether it runs and resolves the receive folder, then emits
 * changed(); the getters read only that snapshot. The constructor takes a first snapshot and
 * subscribes to the listener's state-change notification, which refreshes again on the GUI thread.
 * toggleListener() saves the wanted state, then starts or stops the service and refreshes, so
 * bound views follow.
 */
#include "BrivelGateway/App/DimseListenerViewModel.h"

#include "BrivelGateway/App/GatewaySetupRequirement.h"
#include "BrivelGateway/App/LocalListenerAddress.h"
#include "BrivelGateway/App/Store.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/Receive/StoreListenerService.h"
#include "BrivelGateway/Settings/Settings.h"
#include "KorUtils/Concurrency/OnGuiThread.h"

#include <QDir>
#include <QStandardPaths>

DimseListenerViewModel::DimseListenerViewModel(QObject* parent)
    : DimseListenerViewModel(Store::shared(), Settings::shared(), NotificationCenter::shared(), parent)
{
}

DimseListenerViewModel::DimseListenerViewModel(Store& store, Settings& settings, NotificationCenter& notifications,
                                               QObject* parent)
    : QObject(parent), m_store(store), m_gatewaySettings(settings), m_notifications(notifications)
{
    m_storagePath = defaultStoragePath();
    refresh();
    // The callback captures a QPointer instead of this, so the model it hands to onGuiThread
    // becomes null once this object is destroyed.
    QPointer<DimseListenerViewModel> self(this);
    m_observer = m_notifications.addObserver(NotificationNames::storeListenerStateChanged, this,
                                             [self](const QVariantMap&) {
                                                 onGuiThread(self, [](DimseListenerViewModel& model) { model.refresh(); });
                                             });
}

DimseListenerViewModel::~DimseListenerViewModel()
{
    // Unsubscribing here means no later notification is delivered for this model.
    m_notifications.removeObserver(m_observer);
}

QString DimseListenerViewModel::defaultStoragePath()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())   // the system names no documents folder
        return QDir::homePath() + QStringLiteral("/Documents/Import");
    return documents + QStringLiteral("/Import");
}

void DimseListenerViewModel::refresh()
{
    m_settings = Settings::loadListenerSettings(m_gatewaySettings.defaults());
    m_isListening = m_store.listenerService().isListening();
    // A saved folder of only white space counts as none: "  " trims to empty, and the default path
    // is used.
    const QString folder = m_gatewaySettings.listenerDestinationFolder.value().value_or(QString()).trimmed();
    m_storagePath = folder.isEmpty() ? defaultStoragePath() : folder;
    emit changed();
}

qint64 DimseListenerViewModel::port() const
{
    // The bound port is asked for only while running. A bound port of 0 falls back to the saved
    // one: running, bound 0 and saved 11112 gives 11112.
    const quint16 bound = m_isListening ? m_store.listenerService().boundPort() : 0;
    return bound != 0 ? bound : m_settings.port;
}

QString DimseListenerViewModel::statusText() const
{
    if (m_isListening)
        return QStringLiteral("Listening on Port ") + QString::number(port());
    return QStringLiteral("Stopped");
}

QString DimseListenerViewModel::endpointText() const
{
    return localListenerEndpointText(port());
}

void DimseListenerViewModel::toggleListener(bool enabled)
{
    // Before setup, switching on opens the wizard and saves nothing. refresh() still emits
    // changed(), so a switch that flipped in the view reads the unchanged state again.
    if (enabled && isGatewaySetupRequired(m_gatewaySettings)) {
        m_notifications.post(NotificationNames::openSetupWizard);
        refresh();
        return;
    }
    // Reloads the record instead of using the snapshot, so only isEnabled differs from what is
    // saved now.
    m_settings = Settings::loadListenerSettings(m_gatewaySettings.defaults());
    m_settings.isEnabled = enabled;
    Settings::saveListenerSettings(m_settings, m_gatewaySettings.defaults());
    if (!enabled)
        m_store.listenerService().stopListening();
    else if (!isGatewaySetupRequired(m_gatewaySettings))
        m_store.listenerService().startListening();
    // Refreshing after the call lets isListening and port report what the service says now.
    refresh();
}
