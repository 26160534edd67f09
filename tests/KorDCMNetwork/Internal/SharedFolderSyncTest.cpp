/*
 * Tests SharedFolderSync, which lets callers on several threads share directory syncs after their
 * changes. HeldSync is the sync function it is given. It blocks each run until the test releases
 * it, so a test can gather callers while a run is in progress. The checks are that callers who
 * arrive during a sync are covered by one later sync, and that a failure is returned as an errno
 * value only to the callers of the run that failed.
 */
#include "KorDCMNetwork/Internal/SharedFolderSync.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// An fsync that a test holds until it lets it go, counting how often it ran.
class HeldSync {
public:
    int operator()()
    {
        std::unique_lock lock(m_mutex);
        ++m_started;
        m_changed.notify_all();
        // A run finishes only once releases have caught up with starts, so each release() lets
        // exactly one run through.
        m_changed.wait(lock, [this] { return m_released >= m_started; });
        // The failure set by release applies to one run only.
        if (m_failNext) {
            m_failNext = false;
            errno = EIO;
            return -1;
        }
        return 0;
    }
    void waitUntilStarted(int count)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_started >= count; });
    }
    void release(bool fail = false)
    {
        std::lock_guard lock(m_mutex);
        m_failNext = fail;
        ++m_released;
        m_changed.notify_all();
    }
    int started()
    {
        std::lock_guard lock(m_mutex);
        return m_started;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_started = 0;
    int m_released = 0;
    bool m_failNext = false;
};

} // namespace

TEST(SharedFolderSyncTest, CallersThatComeDuringASyncShareTheNextOne)
{
    HeldSync held;
    SharedFolderSync sync([&held] { return held(); });
    std::vector<int> results(5, -1);
    std::thread first([&] { results[0] = sync.syncAfterChange(); });
    held.waitUntilStarted(1);
    // Four more renames while the first sync runs: it began before them, so it cannot cover them.
    std::vector<std::thread> others;
    for (int index = 1; index < 5; ++index)
        others.emplace_back([&, index] { results[index] = sync.syncAfterChange(); });
    // Waits until all five callers are inside syncAfterChange, so the four late ones are waiting
    // before the first sync is released.
    while (sync.callersInside() < 5)
        std::this_thread::yield();
    held.release();
    // A second run starts for the four that came late; releasing it answers all of them.
    held.waitUntilStarted(2);
    held.release();
    first.join();
    for (std::thread& other : others)
        other.join();
    EXPECT_EQ(results, std::vector<int>(5, 0));
    // Two runs in all: one for the first caller and one shared by the other four.
    EXPECT_EQ(held.started(), 2) << "one sync for the four that came during the first";
}

TEST(SharedFolderSyncTest, AFailedSyncFailsEveryCallerItRanForAndNoOneLater)
{
    HeldSync held;
    SharedFolderSync sync([&held] { return held(); });
    int firstResult = -1;
    std::thread first([&] { firstResult = sync.syncAfterChange(); });
    held.waitUntilStarted(1);
    held.release(true);
    first.join();
    // A failed run returns the errno value it saw (EIO), not -1.
    EXPECT_EQ(firstResult, EIO);

    int laterResult = -1;
    std::thread later([&] { laterResult = sync.syncAfterChange(); });
    held.waitUntilStarted(2);
    held.release();
    later.join();
    EXPECT_EQ(laterResult, 0) << "a caller after the failure is answered by its own sync";
}
