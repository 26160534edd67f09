#pragma once

#include "BrivelGateway/App/ReceivedStorageUsage.h"
#include "KorUtils/Concurrency/SerialExecutor.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The space the storage folder takes and the space left on its volume, measured on a queue of its
// own: the scan of a large folder never holds up the GUI thread, one scan runs at a time, and any
// number of requests during a scan lead to exactly one more. Lives on the GUI thread.
class StorageUsage : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 usedBytes READ usedBytes NOTIFY changed)
    Q_PROPERTY(qint64 availableBytes READ availableBytes NOTIFY changed)
    Q_PROPERTY(bool refreshFailed READ refreshFailed NOTIFY changed)

public:
    // The storage folder, asked on the queue; it may throw, which measures nothing.
    using StorageRoot = std::function<QString()>;
    using Measurement = std::function<ReceivedStorageUsage(const QString& root)>;

    // An empty measurement is measureUsedBytes() and measureAvailableBytes() of the root.
    explicit StorageUsage(StorageRoot storageRoot, Measurement measurement = {}, QObject* parent = nullptr);
    ~StorageUsage() override;

    const ReceivedStorageUsage& receivedStorageUsage() const { return m_receivedStorageUsage; }
    qint64 usedBytes() const { return m_receivedStorageUsage.usedBytes; }
    qint64 availableBytes() const { return m_receivedStorageUsage.availableBytes; }
    // The last scan failed: the figures are those of the last scan that worked.
    bool refreshFailed() const { return m_refreshFailed; }

    void refreshStorageUsage();

    // The allocated size of every regular file under root, hidden files and folders left out; a file
    // whose size cannot be read counts 0.
    static qint64 measureUsedBytes(const QString& root);
    // The space left on root's volume for the user, else the volume's free space, else 0.
    static qint64 measureAvailableBytes(const QString& root);

signals:
    void changed();
    // A scan, with the one folded into it, is done.
    void storageUsageRefreshed();

private:
    void publish(const std::optional<ReceivedStorageUsage>& usage);   // none: the scan failed

    StorageRoot m_storageRoot;
    Measurement m_measurement;
    ReceivedStorageUsage m_receivedStorageUsage;
    bool m_refreshFailed = false;
    bool m_isRefreshingStorageUsage = false;
    bool m_needsStorageUsageRefresh = false;
    SerialExecutor m_storageMetricsQueue{QStringLiteral("gateway.storageMetrics.queue")};   // last: drained first
};
