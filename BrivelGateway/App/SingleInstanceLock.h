#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// Keeps a second instance of the application from running for the same user: two would share one
// database and one storage file index.
class SingleInstanceLock {
public:
    // None when a running instance holds the lock; a lock left by a process that died is taken over.
    static std::unique_ptr<SingleInstanceLock> acquire(const QString& lockPath = defaultPath());
    // "BrivelGateway/BrivelGateway.lock" in the user's data folder, beside the database.
    static QString defaultPath();

private:
    explicit SingleInstanceLock(const QString& lockPath) : m_lock(lockPath) {}
    QLockFile m_lock;
};
