/*
 * Wraps QtKeychain read and write jobs so that a caller on any thread can block on them. Each call
 * posts a job to a private thread and waits up to thirty seconds on a shared PendingJob; the job's
 * finish handler updates the memory cache before waking the caller. data() answers from the cache
 * first, then from a recently remembered failure, and only then from the keyring. setData() and
 * clearCache() bump a write counter so that a read failure that overlapped a write is not
 * remembered. The destructor drains the caller pool before stopping the keyring thread.
 */
#include "BrivelAPI/Common/BrvKeychain.h"

#include "BrivelAPI/Common/BrvErrors.h"

#include "KorUtils/Log.h"

#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <qt6keychain/keychain.h>

#include <chrono>
#include <condition_variable>

namespace {

// A keyring that does not answer (a locked collection waiting on its prompt, a hung daemon) must not
// hold a caller for ever.
constexpr std::chrono::seconds jobTimeout{30};

} // namespace

// The copy of a finished or timed-out job that runJob hands back to its caller.
struct BrvKeychain::JobOutcome {
    QKeychain::Error error = QKeychain::OtherError;
    QString errorText;
    QByteArray data;
};

namespace {

// Shared through shared_ptr between the waiting caller and the keyring thread. A handler that
// finishes after its caller timed out therefore still writes into live memory. A set error is what
// marks the job done.
struct PendingJob {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<QKeychain::Error> error;
    QString errorText;
    QByteArray data;
};

} // namespace

BrvKeychain& BrvKeychain::shared()
{
    static BrvKeychain keychain;
    return keychain;
}

BrvKeychain::BrvKeychain()
    : m_thread(std::make_unique<QThread>()),
      m_context(std::make_unique<QObject>()),
      m_callerPool(std::make_unique<QThreadPool>())
{
    // A single worker makes callerPool run the submitted writes one after another, in the order
    // they were queued.
    m_callerPool->setMaxThreadCount(1);
    m_thread->setObjectName(QStringLiteral("BrvKeychain"));
    // Jobs parented to this context, and their finished handlers, run on the keyring thread.
    m_context->moveToThread(m_thread.get());
    m_thread->start();
}

BrvKeychain::~BrvKeychain()
{
    m_callerPool->waitForDone();   // its callers still need the keyring thread
    m_thread->quit();
    m_thread->wait();
}

QString BrvKeychain::serviceName()
{
    return QStringLiteral("BrivelAPI");
}

std::optional<QByteArray> BrvKeychain::data(const QString& key)
{
    quint64 writesBefore = 0;
    {
        std::lock_guard lock(m_cacheMutex);
        // A cached none means an item known to be missing, and it is returned without asking the
        // keyring.
        if (const auto cached = m_cache.constFind(key); cached != m_cache.constEnd())
            return *cached;
        // After a failed read at t=0, a read of an uncached key at t=40s returns none without a
        // keyring round trip. A read at t=61s asks the keyring again.
        if (m_readFailedAt && now() - *m_readFailedAt < failedReadRemembered)
            return std::nullopt;
        // Keeping the counter lets the failure below be dropped if a write or clearing happened
        // while this read was waiting.
        writesBefore = m_writes;
    }
    const JobOutcome outcome = runJob(key, std::nullopt);
    if (outcome.error == QKeychain::NoError)
        return outcome.data;
    if (outcome.error == QKeychain::EntryNotFound)
        return std::nullopt;
    {
        std::lock_guard lock(m_cacheMutex);
        // If a write or clearing ran meanwhile, moving m_writes from 4 to 5 for example, the
        // keyring may answer now, so the failure is not kept.
        if (m_writes == writesBefore)
            m_readFailedAt = now();
    }
    Log::d(QStringLiteral("Keyring read failed: ") + outcome.errorText);
    return std::nullopt;
}

void BrvKeychain::setData(const QString& key, const QByteArray& data)
{
    {
        std::lock_guard lock(m_cacheMutex);
        // The write is counted before its job starts, so a read already in flight cannot record
        // its failure after this point.
        ++m_writes;
        m_readFailedAt.reset();
    }
    const JobOutcome outcome = runJob(key, data);
    if (outcome.error != QKeychain::NoError)
        throw BrvKeychainError(outcome.errorText);
}

void BrvKeychain::clearCache()
{
    std::lock_guard lock(m_cacheMutex);
    m_cache.clear();
    ++m_writes;
    m_readFailedAt.reset();
}

void BrvKeychain::setClock(Clock clock)
{
    std::lock_guard lock(m_cacheMutex);
    m_clock = std::move(clock);
}

std::chrono::steady_clock::time_point BrvKeychain::now() const
{
    return m_clock ? m_clock() : std::chrono::steady_clock::now();
}

BrvKeychain::JobOutcome BrvKeychain::runJob(const QString& key, const std::optional<QByteArray>& dataToWrite)
{
    // Called on the keyring thread, it would wait on itself until the timeout, because the queued
    // job could not run.
    Q_ASSERT(QThread::currentThread() != m_thread.get());
    auto pending = std::make_shared<PendingJob>();
    QObject* context = m_context.get();

    // The job runs on the keyring thread, and the memory copy is updated there when it ends, so that
    // reads and writes of one key reach the cache in the order the keyring saw them.
    QMetaObject::invokeMethod(context, [this, context, key, dataToWrite, pending] {
        QKeychain::Job* job = nullptr;
        if (dataToWrite) {
            auto* write = new QKeychain::WritePasswordJob(serviceName(), context);
            write->setTextData(QString::fromUtf8(*dataToWrite));
            job = write;
        } else {
            job = new QKeychain::ReadPasswordJob(serviceName(), context);
        }
        job->setAutoDelete(true);       // deletes itself once finished
        job->setInsecureFallback(false);   // never a plaintext file when no keyring answers
        job->setKey(key);
        // Runs on the keyring thread. The cache is written before the caller is woken, so the
        // value is already in memory when runJob returns.
        QObject::connect(job, &QKeychain::Job::finished, context, [this, key, dataToWrite, pending](QKeychain::Job* finished) {
            const QKeychain::Error error = finished->error();
            QByteArray data;
            if (!dataToWrite && error == QKeychain::NoError)
                data = static_cast<QKeychain::ReadPasswordJob*>(finished)->binaryData();
            {
                std::lock_guard lock(m_cacheMutex);
                // A failed write leaves the cache as it was. A read that finds no item caches
                // none, so later reads of that key skip the keyring.
                if (error == QKeychain::NoError)
                    m_cache.insert(key, dataToWrite ? *dataToWrite : data);
                else if (!dataToWrite && error == QKeychain::EntryNotFound)
                    m_cache.insert(key, std::nullopt);
            }
            std::lock_guard lock(pending->mutex);
            pending->error = error;
            pending->errorText = finished->errorString();
            pending->data = data;
            pending->done.notify_all();
        });
        job->start();
    }, Qt::QueuedConnection);

    std::unique_lock lock(pending->mutex);
    // The predicate guards against spurious wakeups. On timeout the job keeps running and may
    // still fill the cache later.
    if (!pending->done.wait_for(lock, jobTimeout, [&] { return pending->error.has_value(); }))
        return {QKeychain::OtherError, QStringLiteral("The keyring did not answer in time."), {}};
    return {*pending->error, pending->errorText, pending->data};
}
