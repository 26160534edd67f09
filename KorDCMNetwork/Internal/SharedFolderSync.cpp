/*
 * Each caller takes a ticket in call order; whichever caller finds no fsync running runs one for
 * every ticket handed out and not yet covered, while the others wait and then check whether their
 * ticket is covered. A failed run is kept as a ticket range with its errno until the last caller
 * inside leaves.
 */
#include "KorDCMNetwork/Internal/SharedFolderSync.h"

#include <cerrno>

int SharedFolderSync::syncAfterChange()
{
    std::unique_lock lock(m_mutex);
    const std::uint64_t ticket = ++m_requested;
    ++m_inside;
    for (;;) {
        if (m_synced >= ticket) {
            int result = 0;
            for (const auto& [tickets, error] : m_failures) {
                if (ticket >= tickets.first && ticket <= tickets.second)
                    result = error;
            }
            if (--m_inside == 0)
                m_failures.clear();   // no caller is left to learn of them
            return result;
        }
        if (!m_running) {
            // Runs for every caller that has come so far, itself among them.
            m_running = true;
            const std::uint64_t first = m_synced + 1;
            const std::uint64_t last = m_requested;
            lock.unlock();
            // The mutex is released during the fsync, so callers that arrive meanwhile get tickets
            // after last and wait for the next run; a failure that leaves errno at zero is
            // reported as EIO.
            const int result = m_sync();
            const int error = result == 0 ? 0 : (errno != 0 ? errno : EIO);
            lock.lock();
            m_running = false;
            m_synced = last;
            if (error != 0)
                m_failures.push_back({{first, last}, error});
            m_done.notify_all();
            continue;
        }
        m_done.wait(lock);
    }
}

int SharedFolderSync::callersInside()
{
    std::lock_guard lock(m_mutex);
    return m_inside;
}
