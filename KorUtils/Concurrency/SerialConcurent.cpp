/*
 * Runs at most one background piece of work at a time. schedule() claims the atomic flag, the pool
 * runs the block, and a queued call on the application object clears the flag and calls onFinish.
 * The shared State lets a running piece outlive this object.
 */
#include "KorUtils/Concurrency/SerialConcurent.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <atomic>
#include <mutex>

struct SerialConcurent::State {
    std::atomic<bool> isWorking = false;
    std::mutex mutex;
    Block onFinish;
};

SerialConcurent::SerialConcurent(QThreadPool* pool)
    : m_state(std::make_shared<State>()), m_pool(pool ? pool : QThreadPool::globalInstance())
{
}

bool SerialConcurent::isWorking() const
{
    return m_state->isWorking.load();
}

void SerialConcurent::setOnFinish(Block onFinish)
{
    std::lock_guard lock(m_state->mutex);
    m_state->onFinish = std::move(onFinish);
}

void SerialConcurent::schedule(Block block)
{
    // exchange() hands back the old value, so of two racing callers only the one that turned it
    // from false to true starts a piece.
    if (m_state->isWorking.exchange(true))
        return;
    m_pool->start([state = m_state, block = std::move(block)] {
        block();
        QCoreApplication* application = QCoreApplication::instance();
        if (!application) {
            // With no application there is no event loop to post to, so the flag is cleared here
            // and onFinish is not called.
            state->isWorking = false;
            return;
        }
        QMetaObject::invokeMethod(application, [state] {
            // Cleared before onFinish runs, so onFinish may schedule the next piece straight away.
            state->isWorking = false;
            Block onFinish;
            {
                std::lock_guard lock(state->mutex);
                // Copied under the lock and called outside it, so onFinish may call setOnFinish
                // without deadlocking on this mutex.
                onFinish = state->onFinish;
            }
            if (onFinish)
                onFinish();
        }, Qt::QueuedConnection);
    });
}
