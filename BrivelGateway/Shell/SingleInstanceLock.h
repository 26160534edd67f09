#pragma once

#include "BrivelGateway/GatewayError.h"

#include <QLockFile>
#include <QString>

#include <memory>

// Keeps a second instance of the application from running for the same user: two would share one
// database and one storage file index. The storage folder has a lock of its own, so that instances
// with different data folders cannot share one storage folder either. Both lock files are 0600.
class SingleInstanceLock {
public:
    // A lock file cannot be made: its folder is missing and cannot be made, is on a read-only file
    // system, or may not be written by this user. The text names the folder and why.
    class FolderError final : public GatewayError {
    public:
        FolderError(const QString& folder, const QString& reason);
        const QString& folder() const { return m_folder; }

    private:
        QString m_folder;
    };

    // None when a running instance holds either lock; a lock left by a process that died is taken over.
    // Throws FolderError when a lock file cannot be made. The storage folder is the database's default one.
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
