/*
 * Owns the parts of the dashboard's state and wires them together. The counters and the transfer
 * chart read the database on a one-thread pool. A change of the counters refreshes storage use,
 * and their nothingPending signal resets the upload speed. The constructor loads counters, chart
 * and listener state once, then subscribes to the listener-state and local-sync notifications,
 * each handled on the GUI thread. The destructor unsubscribes and waits for queued database work
 * before the parts are destroyed.
 */
#include "BrivelGateway/App/GatewayAppState.h"

#include "BrivelGateway/ApplicationMember.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/LocalStore/DicomDB.h"
#include "BrivelGateway/LocalStore/LocalStorageArea.h"
#include "KorUtils/Concurrency/OnGuiThread.h"

#include <QPointer>

// The storage-use callbacks capture database by reference, so the database must outlive this
// object.
GatewayAppState::GatewayAppState(DicomDB& database, NotificationCenter& notifications, Clock clock,
                                 std::chrono::milliseconds uploadSpeedResetInterval, QObject* parent)
    : QObject(parent),
      m_notifications(notifications),
      m_counters(database, m_databasePool),
      m_transferChart(database, m_databasePool, clock),
      m_storageUsage([&database] { return database.storageArea().storageRootURL(); },
                     [&database] { return database.storageArea().storedBytesChange(); }),
      m_uploadSpeed(clock, uploadSpeedResetInterval)
{
    m_databasePool.setMaxThreadCount(1);   // refreshes queue up instead of competing for the database
    connect(&m_counters, &RecordCounters::nothingPending, &m_uploadSpeed, &UploadSpeed::resetUploadSpeed);
    // Every change of the counters may have changed the files too.
    connect(&m_counters, &RecordCounters::changed, &m_storageUsage, &StorageUsage::refreshStorageUsage);
    // The first load comes after the connections, so its first counter change also refreshes
    // storage use.
    m_counters.refreshCounts();
    m_transferChart.rebuildTransferSeries();
    m_listener.refreshListenerState();
    // The callbacks capture a guarded pointer instead of this, so after destruction they hold null
    // rather than a dangling pointer.
    QPointer<GatewayAppState> self(this);
    m_listenerObserver =
        m_notifications.addObserver(NotificationNames::storeListenerStateChanged, this, [self](const QVariantMap&) {
            onGuiThread(self, [](GatewayAppState& state) { state.m_listener.refreshListenerState(); });
        });
    m_localSyncStateObserver =
        m_notifications.addObserver(NotificationNames::localSyncStateChanged, this, [self](const QVariantMap&) {
            onGuiThread(self, [](GatewayAppState& state) { state.refreshRecords(); });
        });
}

GatewayAppState::~GatewayAppState()
{
    m_notifications.removeObserver(m_listenerObserver);
    m_notifications.removeObserver(m_localSyncStateObserver);
    // Runs before the members are destroyed, so no queued read reaches a counter or chart that is
    // already gone.
    m_databasePool.waitForDone();
}

GatewayAppState& GatewayAppState::shared()
{
    return ApplicationMember<GatewayAppState>::get("GatewayAppState");
}

void GatewayAppState::refreshRecords()
{
    m_counters.refreshCounts();
    m_transferChart.rebuildTransferSeries();
}
