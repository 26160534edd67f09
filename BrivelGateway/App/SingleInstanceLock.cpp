#include "BrivelGateway/App/SingleInstanceLock.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

std::unique_ptr<SingleInstanceLock> SingleInstanceLock::acquire(const QString& lockPath)
{
    QDir().mkpath(QFileInfo(lockPath).absolutePath());
    std::unique_ptr<SingleInstanceLock> lock(new SingleInstanceLock(lockPath));
    lock->m_lock.setStaleLockTime(0);   // only a dead owner makes a lock stale, never its age
    if (!lock->m_lock.tryLock(0))
        return nullptr;
    return lock;
}

QString SingleInstanceLock::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/BrivelGateway/BrivelGateway.lock");
}
