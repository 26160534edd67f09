#include "BrivelAPI/Common/BrvCancellationToken.h"

#include <map>
#include <mutex>

struct BrvCancellationToken::State {
    std::mutex mutex;
    bool cancelled = false;
    int lastId = 0;
    std::map<int, std::function<void()>> actions;
};

BrvCancellationToken::BrvCancellationToken() : m_state(std::make_shared<State>()) {}

void BrvCancellationToken::cancel() const
{
    // The actions run under the lock, so one that is being removed (its request ending on another
    // thread) is either run before the removal returns or not at all.
    std::lock_guard lock(m_state->mutex);
    if (m_state->cancelled)
        return;
    m_state->cancelled = true;
    for (const auto& [id, action] : m_state->actions)
        action();
    m_state->actions.clear();
}

bool BrvCancellationToken::isCancelled() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->cancelled;
}

int BrvCancellationToken::addAction(std::function<void()> action) const
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->cancelled)
        return 0;
    const int id = ++m_state->lastId;
    m_state->actions.emplace(id, std::move(action));
    return id;
}

void BrvCancellationToken::removeAction(int id) const
{
    std::lock_guard lock(m_state->mutex);
    m_state->actions.erase(id);
}
