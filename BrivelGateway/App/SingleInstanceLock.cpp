#include "BrivelGateway/App/SingleInstanceLock.h"

#include "BrivelGateway/LocalStore/DicomDB.h"
#include "KorUtils/Files/PrivateFolder.h"
#include "KorUtils/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Some file systems (FAT, network mounts) keep no modes: a folder there still holds a working lock.
void ensurePrivateFolder(const QString& folder)
{
    try {
        PrivateFolder::ensure(folder);
    } catch (const PrivateFolderError& error) {
        if (QFileInfo(folder).isDir())
            Log::d(QStringLiteral("Warning: a folder of the application cannot be made private: ") + Log::text(error));
        // Without a folder the lock cannot be taken, which says enough.
    }
}

[[nodiscard]] bool tryLock(QLockFile& lock)
{
    lock.setStaleLockTime(0);   // only a dead owner makes a lock stale, never its age
    if (!lock.tryLock(0))
        return false;
    // The lock file is made with the umask's mode.
    if (!QFile::setPermissions(lock.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        Log::d(QStringLiteral("Warning: a lock file of the application cannot be made private"));
    return true;
}

} // namespace

std::unique_ptr<SingleInstanceLock> SingleInstanceLock::acquire(const QString& lockPath)
{
    return acquire(lockPath, DicomDB::defaultStorageRoot());
}

std::unique_ptr<SingleInstanceLock> SingleInstanceLock::acquire(const QString& lockPath, const QString& storageRoot)
{
    ensurePrivateFolder(QFileInfo(lockPath).absolutePath());
    ensurePrivateFolder(storageRoot);
    std::unique_ptr<SingleInstanceLock> lock(
        new SingleInstanceLock(lockPath, storageRoot + QLatin1Char('/') + storageLockName));
    // The one taken first is released with the object when the other is held.
    if (!tryLock(lock->m_lock) || !tryLock(lock->m_storageLock))
        return nullptr;
    return lock;
}

QString SingleInstanceLock::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/BrivelGateway/BrivelGateway.lock");
}
