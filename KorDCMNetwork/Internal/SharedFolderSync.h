#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

// One folder's fsync shared by the files renamed into it at the same time: an fsync that begins
// after a caller's rename makes that rename durable, so a caller that comes while one runs waits for
// the next, and one of the callers then runs it for all who came meanwhile. A caller learns the
// result of an fsync that began after its rename, never of one that began before; a failed fsync
// fails every caller it was run for. Safe from several threads at once.
class SharedFolderSync {
public:
    // sync: the folder's fsync, returning 0 or -1 with errno set; called on a caller's thread,
    // never by two at once.
    explicit SharedFolderSync(std::function<int()> sync) : m_sync(std::move(sync)) {}

    // Call after the rename; returns 0 once the folder is synced, else the errno of the fsync that failed.
    int syncAfterChange();
    // How many callers have not returned yet.
    int callersInside();

private:
    std::function<int()> m_sync;
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::uint64_t m_requested = 0;   // tickets handed out: one per caller, in the order of their changes
    std::uint64_t m_synced = 0;      // every ticket up to this one is covered by a finished fsync
    bool m_running = false;
    int m_inside = 0;   // callers not returned yet
    // Tickets (first, last) whose fsync failed, with its errno; kept while a caller is inside.
    std::vector<std::pair<std::pair<std::uint64_t, std::uint64_t>, int>> m_failures;
};
