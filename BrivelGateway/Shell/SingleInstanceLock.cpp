#include "BrivelGateway/Shell/SingleInstanceLock.h"

#include "BrivelGateway/LocalStore/LocalStorageArea.h"
#include "KorUtils/Files/PrivateFolder.h"
#include "KorUtils/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/statvfs.h>

namespace {

// Some file systems (FAT, network mounts) keep no modes: a folder there still holds a working lock.
void ensurePrivateFolder(const QString& folder)
{
    const QString warning = QStringLiteral("Warning: a folder of the application cannot be made private: ");
    try {
        if (!PrivateFolder::ensure(folder))
            Log::d(warning + folder);
    } catch (const PrivateFolderError& error) {
        // Without a folder the lock cannot be taken, which says enough.
        if (QFileInfo(folder).isDir())
            Log::d(warning + Log::text(error));
    }
}

// Why this user cannot make a file in the folder.
QString whyUnwritable(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("it does not exist and cannot be made");
    struct statvfs volume {};
    if (::statvfs(path.constData(), &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0)
        return QStringLiteral("it is on a read-only file system");
    return QStringLiteral("this user may not write there");
}

// False when a running instance holds the lock; throws FolderError when no lock file can be made.
[[nodiscard]] bool tryLock(QLockFile& lock)
{
    lock.setStaleLockTime(0);   // only a dead owner makes a lock stale, never its age
    if (!lock.tryLock(0)) {
        if (lock.error() == QLockFile::LockFailedError)
            return false;
        const QString folder = QFileInfo(lock.fileName()).absolutePath();
        throw SingleInstanceLock::FolderError(folder, whyUnwritable(folder));
    }
    // The lock file is made with the umask's mode.
    if (!QFile::setPermissions(lock.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        Log::d(QStringLiteral("Warning: a lock file of the application cannot be made private"));
    return true;
}

} // namespace

SingleInstanceLock::FolderError::FolderError(const QString& folder, const QString& reason)
    : GatewayError(QStringLiteral("The folder \"%1\" cannot be written: %2.").arg(folder, reason)), m_folder(folder)
{
}

std::unique_ptr<SingleInstanceLock> SingleInstanceLock::acquire(const QString& lockPath)
{
    return acquire(lockPath, LocalStorageArea::defaultStorageRoot());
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
