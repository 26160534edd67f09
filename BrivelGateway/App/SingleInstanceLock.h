#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// Keeps a second instance of the application from running for the same user: two would share one
// database and one storage file index. The storage folder has a lock of its own, so that instances
// with different data folders cannot share one storage folder either. Both lock files are 0600.
class SingleInstanceLock {
public:
    // None when a running instance holds either lock; a lock left by a process that died is taken over.
    // The storage folder is the database's default one.
    static std::unique_ptr<SingleInstanceLock> acquire(const QString& lockPath = defaultPath());
    static std::unique_ptr<SingleInstanceLock> acquire(const QString& lockPath, const QString& storageRoot);
    // "BrivelGateway/BrivelGateway.lock" in the user's data folder, beside the database.
    static QString defaultPath();
    // The lock file's name inside the storage folder.
    inline static const QString storageLockName = QStringLiteral(".brivelgateway.lock");

private:
    SingleInstanceLock(const QString& lockPath, const QString& storageLockPath)
        : m_lock(lockPath), m_storageLock(storageLockPath)
    {
    }
    QLockFile m_lock;
    QLockFile m_storageLock;
};
