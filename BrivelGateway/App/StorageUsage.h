#pragma once

#include "BrivelGateway/App/ReceivedStorageUsage.h"
#include "KorUtils/Concurrency/SerialExecutor.h"

#include <QObject>
#include <QString>

#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The space the storage folder takes and the space left on its volume, measured on a queue of its
// own: the scan of a large folder never holds up the GUI thread, one scan runs at a time, and any
// number of requests during a scan lead to exactly one more. Given the store's running change of its
// files' size, the folder is walked only at the first measurement and then once per full-scan
// interval (for what changed there behind the store's back); the measurements between add the
// store's change since the walk, so their cost does not grow with the files stored. A measurement
// that fails keeps the last values. Lives on the GUI thread.
class StorageUsage : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 usedBytes READ usedBytes NOTIFY changed)
    Q_PROPERTY(qint64 availableBytes READ availableBytes NOTIFY changed)
    Q_PROPERTY(bool refreshFailed READ refreshFailed NOTIFY changed)

public:
    // The storage folder, asked on the queue; it may throw, which measures nothing.
    using StorageRoot = std::function<QString()>;
    using Measurement = std::function<ReceivedStorageUsage(const QString& root)>;
    // The allocated bytes the store has added to the folder, less those it removed, so far
    // (LocalStorageArea::storedBytesChange()); called on the queue.
    using StoredBytesChange = std::function<qint64()>;

    static constexpr std::chrono::milliseconds defaultFullScanInterval = std::chrono::hours(1);

    // An empty measurement is measureUsedBytes() and measureAvailableBytes() of the root. Without
    // the store's change every measurement walks the folder.
    explicit StorageUsage(StorageRoot storageRoot, Measurement measurement = {}, QObject* parent = nullptr);
    StorageUsage(StorageRoot storageRoot, StoredBytesChange storedBytesChange,
                 std::chrono::milliseconds fullScanInterval = defaultFullScanInterval, Measurement measurement = {},
                 QObject* parent = nullptr);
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
    // What the queue keeps between measurements.
    struct Walked {
        qint64 usedBytes = 0;
        qint64 changeBefore = 0;   // the store's change when the walk began
    };

    void publish(const std::optional<ReceivedStorageUsage>& usage);   // none: the measurement failed

    StorageRoot m_storageRoot;
    Measurement m_measurement;
    StoredBytesChange m_storedBytesChange;
    std::shared_ptr<std::optional<Walked>> m_walked = std::make_shared<std::optional<Walked>>();   // the queue's only
    bool m_fullScanDue = true;
    QTimer m_fullScanTimer;
    ReceivedStorageUsage m_receivedStorageUsage;
    bool m_refreshFailed = false;
    bool m_isRefreshingStorageUsage = false;
    bool m_needsStorageUsageRefresh = false;
    SerialExecutor m_storageMetricsQueue{QStringLiteral("gateway.storageMetrics.queue")};   // last: drained first
};
