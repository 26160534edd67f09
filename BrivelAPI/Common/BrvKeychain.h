#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QObject;
class QThread;
class QThreadPool;

// The process's one keychain wrapper over the system keyring: the freedesktop Secret Service through
// QtKeychain, never a plaintext file. Reads and writes are synchronous and may be made from any
// thread: the keyring jobs run in order on one thread of the wrapper's own, and the values last read
// or written are kept in memory, so the read of the token for every request does not reach the keyring.
// A write waits for the keyring daemon, which may take long (a locked collection, a busy daemon):
// coroutines on the GUI thread make their writes on callerPool() through runOnWorker.
class BrvKeychain {
public:
    static BrvKeychain& shared();
    ~BrvKeychain();
    BrvKeychain(const BrvKeychain&) = delete;
    BrvKeychain& operator=(const BrvKeychain&) = delete;

    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // How long a keyring that could not be read is left alone: a signed-out gateway reads at every
    // upload run, and each failed read costs a wait and may try to start a bus; one that comes up
    // later (unlocked, started after the gateway) is still found without a restart.
    static constexpr std::chrono::minutes failedReadRemembered{1};

    // The bytes stored under key; none when there is no item or the keyring cannot be read. A keyring
    // that could not be read is not asked again, for any key not yet in memory, for
    // failedReadRemembered or until a value is written or the memory is cleared (a sign-in, a
    // sign-out, a stored token).
    std::optional<QByteArray> data(const QString& key);
    // Stores the bytes under key, replacing any earlier value. Throws BrvKeychainError when the
    // keyring refuses or cannot be reached; the earlier value then stays. The next read of a key not
    // in memory asks the keyring again, whether the write succeeded or not.
    void setData(const QString& key, const QByteArray& data);
    // Forgets the values kept in memory and a failed read, so that the next reads ask the keyring,
    // which another process may have changed.
    void clearCache();

    static QString serviceName();   // the service the items are kept under

    // The clock that times failedReadRemembered; an empty one is the steady clock.
    void setClock(Clock clock);

    // One thread for callers that must not wait on the keyring themselves; their writes keep their order.
    QThreadPool& callerPool() { return *m_callerPool; }

private:
    BrvKeychain();
    struct JobOutcome;
    JobOutcome runJob(const QString& key, const std::optional<QByteArray>& dataToWrite);
    std::chrono::steady_clock::time_point now() const;   // under m_cacheMutex

    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<QObject> m_context;   // lives on m_thread; keyring jobs are its children
    std::unique_ptr<QThreadPool> m_callerPool;
    std::mutex m_cacheMutex;
    QHash<QString, std::optional<QByteArray>> m_cache;
    Clock m_clock;
    // When the keyring last could not be read, since the last write or clearing.
    std::optional<std::chrono::steady_clock::time_point> m_readFailedAt;
    quint64 m_writes = 0;   // writes and clearings so far: a failed read that began before one is not kept
};
