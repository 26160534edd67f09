#pragma once

#include "BrivelGateway/App/GatewayPrompts.h"
#include "BrivelGateway/App/ListenerActivity.h"
#include "BrivelGateway/App/RecordCounters.h"
#include "BrivelGateway/App/StorageUsage.h"
#include "BrivelGateway/App/TransferChart.h"
#include "BrivelGateway/App/UploadSpeed.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QThreadPool>

#include <chrono>

class DicomDB;
class NotificationCenter;

// The gateway's live state as every window shows it, in parts that each notify on their own: the
// local record counters, the listener and its associations, the transfer chart, the storage use,
// the upload speed, and the prompts. Lives on the GUI thread; other threads hop there before calling in. It follows
// the listener and sync-state notifications; the composition root connects the engine's signals.
class GatewayAppState : public QObject {
    Q_OBJECT
    Q_PROPERTY(RecordCounters* counters READ counters CONSTANT)
    Q_PROPERTY(ListenerActivity* listener READ listener CONSTANT)
    Q_PROPERTY(TransferChart* transferChart READ transferChart CONSTANT)
    Q_PROPERTY(StorageUsage* storageUsage READ storageUsage CONSTANT)
    Q_PROPERTY(UploadSpeed* uploadSpeed READ uploadSpeed CONSTANT)
    Q_PROPERTY(GatewayPrompts* prompts READ prompts CONSTANT)

public:
    using Clock = std::function<QDateTime()>;

    // An empty clock is the system's.
    GatewayAppState(DicomDB& database, NotificationCenter& notifications, Clock clock = {},
                    std::chrono::milliseconds uploadSpeedResetInterval = UploadSpeed::defaultResetInterval,
                    QObject* parent = nullptr);
    ~GatewayAppState() override;

    // The application object's state; throws when there is none.
    static GatewayAppState& shared();

    RecordCounters* counters() { return &m_counters; }
    ListenerActivity* listener() { return &m_listener; }
    TransferChart* transferChart() { return &m_transferChart; }
    StorageUsage* storageUsage() { return &m_storageUsage; }
    UploadSpeed* uploadSpeed() { return &m_uploadSpeed; }
    GatewayPrompts* prompts() { return &m_prompts; }

    // Starts a refresh of the counters and a rebuild of the chart, as after any change of the local records.
    void refreshRecords();

private:
    NotificationCenter& m_notifications;
    QThreadPool m_databasePool;   // before the parts that read on it
    RecordCounters m_counters;
    ListenerActivity m_listener;
    TransferChart m_transferChart;
    StorageUsage m_storageUsage;
    UploadSpeed m_uploadSpeed;
    GatewayPrompts m_prompts;
    int m_listenerObserver = 0;
    int m_localSyncStateObserver = 0;
};
