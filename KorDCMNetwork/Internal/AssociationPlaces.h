#pragma once

#include <atomic>
#include <cstddef>

// How many associations one listener serves at once. An association takes a place when its request
// is negotiated and gives it back the moment it ends, before its end is reported: a sender told that
// its association is over finds its place free when it starts the next one.
class AssociationPlaces {
public:
    explicit AssociationPlaces(std::size_t limit) : m_limit(limit) {}

    // False when every place is taken.
    [[nodiscard]] bool take()
    {
        std::size_t taken = m_taken.load();
        do {
            if (taken >= m_limit)
                return false;
        } while (!m_taken.compare_exchange_weak(taken, taken + 1));
        return true;
    }
    void giveBack() { m_taken.fetch_sub(1); }

private:
    const std::size_t m_limit;
    std::atomic<std::size_t> m_taken = 0;
};
