/*
 * Hands frames to coroutines awaiting the next one. A pushed frame goes straight into the oldest
 * waiter's result when one is waiting, and is queued otherwise. await_ready drains the queue
 * before it reports the end. Readers count the attached loops, so frames are neither kept nor
 * queued without one.
 */
#include "BrivelAPI/Websocket/BrvWebSocketFrameQueue.h"

#include <QCoreApplication>

bool BrvWebSocketFrameQueue::NextFrame::await_ready()
{
    // Queued frames are served before the end reason, so a loop still sees every frame pushed
    // before end() was called.
    if (!m_queue.m_frames.empty()) {
        m_waiter->result.frame = std::move(m_queue.m_frames.front());
        m_queue.m_frames.pop_front();
        return true;
    }
    if (m_queue.m_endReason) {
        m_waiter->result.endReason = *m_queue.m_endReason;
        return true;
    }
    return false;
}

void BrvWebSocketFrameQueue::NextFrame::await_suspend(std::coroutine_handle<> waiting)
{
    m_waiter->handle = waiting;
    m_queue.m_waiters.push_back(m_waiter);
}

BrvWebSocketFrameQueue::Reader::Reader(std::shared_ptr<BrvWebSocketFrameQueue> queue) : m_queue(std::move(queue))
{
    ++m_queue->m_readers;
}

BrvWebSocketFrameQueue::Reader::~Reader()
{
    // Once the last loop detaches, leftover frames are discarded, since nothing can read them any
    // more.
    if (--m_queue->m_readers == 0)
        m_queue->m_frames.clear();
}

bool BrvWebSocketFrameQueue::push(Frame frame)
{
    if (m_endReason)
        return false;
    if (!m_waiters.empty()) {
        // Waiters are served oldest first. The resume is queued, so the result is filled in before
        // the coroutine runs again.
        std::shared_ptr<NextFrame::Waiter> waiter = std::move(m_waiters.front());
        m_waiters.pop_front();
        waiter->result.frame = std::move(frame);
        resumeLater(waiter->handle);
        return true;
    }
    if (m_readers == 0)
        return false;
    m_frames.push_back(std::move(frame));
    return true;
}

void BrvWebSocketFrameQueue::end(const QString& reason)
{
    if (m_endReason)
        return;
    m_endReason = reason;
    while (!m_waiters.empty()) {
        std::shared_ptr<NextFrame::Waiter> waiter = std::move(m_waiters.front());
        m_waiters.pop_front();
        waiter->result.endReason = reason;
        resumeLater(waiter->handle);
    }
}

void BrvWebSocketFrameQueue::resumeLater(std::coroutine_handle<> handle)
{
    // The application object outlives every connection, so the call is never dropped.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
}
