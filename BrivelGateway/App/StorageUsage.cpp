#include "BrivelGateway/App/StorageUsage.h"

#include "KorUtils/Concurrency/OnGuiThread.h"
#include "KorUtils/Files/AllocatedSize.h"
#include "KorUtils/Log.h"

#include <QDirIterator>
#include <QFile>
#include <QPointer>
#include <QStorageInfo>

#include <algorithm>

#include <sys/statvfs.h>

StorageUsage::StorageUsage(StorageRoot storageRoot, Measurement measurement, QObject* parent)
    : StorageUsage(std::move(storageRoot), StoredBytesChange(), defaultFullScanInterval, std::move(measurement), parent)
{
}

StorageUsage::StorageUsage(StorageRoot storageRoot, StoredBytesChange storedBytesChange,
                           std::chrono::milliseconds fullScanInterval, Measurement measurement, QObject* parent)
    : QObject(parent),
      m_storageRoot(std::move(storageRoot)),
      m_measurement(std::move(measurement)),
      m_storedBytesChange(std::move(storedBytesChange))
{
    if (!m_measurement) {
        m_measurement = [](const QString& root) {
            return ReceivedStorageUsage{measureUsedBytes(root), measureAvailableBytes(root)};
        };
    }
    // What changed in the folder behind the store's back shows at the next walk.
    m_fullScanTimer.setInterval(fullScanInterval);
    connect(&m_fullScanTimer, &QTimer::timeout, this, [this] {
        m_fullScanDue = true;
        refreshStorageUsage();
    });
    if (m_storedBytesChange)
        m_fullScanTimer.start();
}

StorageUsage::~StorageUsage() = default;

void StorageUsage::refreshStorageUsage()
{
    if (m_isRefreshingStorageUsage) {
        m_needsStorageUsageRefresh = true;   // the running scan goes once more when it is done
        return;
    }
    m_isRefreshingStorageUsage = true;
    const bool walk = m_fullScanDue || !m_storedBytesChange;
    m_fullScanDue = false;
    QPointer<StorageUsage> self(this);
    m_storageMetricsQueue.post([self, walk, storageRoot = m_storageRoot, measurement = m_measurement,
                                storedBytesChange = m_storedBytesChange, walked = m_walked] {
        std::optional<ReceivedStorageUsage> usage;
        try {
            const QString root = storageRoot();
            if (walk || !walked->has_value()) {
                // A file the store adds or removes while the walk passes may be counted twice or not
                // at all: off by that file until the next walk.
                const qint64 changeBefore = storedBytesChange ? storedBytesChange() : 0;
                usage = measurement(root);
                *walked = Walked{usage->usedBytes, changeBefore};
            } else {
                usage = ReceivedStorageUsage{(*walked)->usedBytes + storedBytesChange() - (*walked)->changeBefore,
                                             measureAvailableBytes(root)};
            }
        } catch (const std::exception& error) {
            Log::error(error);
        }
        onGuiThread(self, [usage](StorageUsage& target) { target.publish(usage); });
    });
}

void StorageUsage::publish(const std::optional<ReceivedStorageUsage>& usage)
{
    m_isRefreshingStorageUsage = false;
    // A failed scan keeps the last figures rather than showing an empty, full volume, and says so.
    m_refreshFailed = !usage;
    if (usage) {
        m_receivedStorageUsage = {std::max<qint64>(usage->usedBytes, 0), std::max<qint64>(usage->availableBytes, 0)};
    } else {
        m_fullScanDue = true;   // the last values stay; the next measurement walks again
    }
    emit changed();
    if (m_needsStorageUsageRefresh) {
        m_needsStorageUsageRefresh = false;
        refreshStorageUsage();
        return;
    }
    emit storageUsageRefreshed();
}

qint64 StorageUsage::measureUsedBytes(const QString& root)
{
    qint64 used = 0;
    // Without QDir::Hidden, hidden files are left out and hidden folders are not entered.
    QDirIterator items(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDirIterator::Subdirectories);
    while (items.hasNext()) {
        used += allocatedSize(items.next());   // sizes that cannot be read count nothing
    }
    return used;
}

qint64 StorageUsage::measureAvailableBytes(const QString& root)
{
    const QStorageInfo volume(root);
    if (volume.isValid() && volume.bytesAvailable() >= 0)
        return volume.bytesAvailable();
    struct statvfs fileSystem {};
    if (::statvfs(QFile::encodeName(root).constData(), &fileSystem) == 0)
        return std::max<qint64>(static_cast<qint64>(fileSystem.f_bfree) * static_cast<qint64>(fileSystem.f_frsize), 0);
    return 0;
}
