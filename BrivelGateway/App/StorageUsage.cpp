#include "BrivelGateway/App/StorageUsage.h"

#include "KorUtils/Concurrency/OnGuiThread.h"
#include "KorUtils/Log.h"

#include <QDirIterator>
#include <QFile>
#include <QPointer>
#include <QStorageInfo>

#include <algorithm>

#include <sys/stat.h>
#include <sys/statvfs.h>

StorageUsage::StorageUsage(StorageRoot storageRoot, Measurement measurement, QObject* parent)
    : QObject(parent), m_storageRoot(std::move(storageRoot)), m_measurement(std::move(measurement))
{
    if (!m_measurement) {
        m_measurement = [](const QString& root) {
            return ReceivedStorageUsage{measureUsedBytes(root), measureAvailableBytes(root)};
        };
    }
}

StorageUsage::~StorageUsage() = default;

void StorageUsage::refreshStorageUsage()
{
    if (m_isRefreshingStorageUsage) {
        m_needsStorageUsageRefresh = true;   // the running scan goes once more when it is done
        return;
    }
    m_isRefreshingStorageUsage = true;
    QPointer<StorageUsage> self(this);
    m_storageMetricsQueue.post([self, storageRoot = m_storageRoot, measurement = m_measurement] {
        std::optional<ReceivedStorageUsage> usage;
        try {
            usage = measurement(storageRoot());
        } catch (const std::exception& error) {
            Log::error(error);
        }
        onGuiThread(self, [usage](StorageUsage& target) { target.publish(usage); });
    });
}

void StorageUsage::publish(const std::optional<ReceivedStorageUsage>& usage)
{
    // A failed scan keeps the last figures rather than showing an empty, full volume.
    m_refreshFailed = !usage;
    if (usage)
        m_receivedStorageUsage = {std::max<qint64>(usage->usedBytes, 0), std::max<qint64>(usage->availableBytes, 0)};
    m_isRefreshingStorageUsage = false;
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
        const QByteArray path = QFile::encodeName(items.next());
        struct stat status {};
        if (::lstat(path.constData(), &status) != 0)
            continue;   // sizes that cannot be read count nothing
        if (S_ISREG(status.st_mode))
            used += static_cast<qint64>(status.st_blocks) * 512;   // st_blocks counts 512-byte units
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
