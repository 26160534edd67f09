#pragma once

#include <functional>
#include <memory>

// Lets a caller stop a request in flight (coroutine tasks themselves cannot be cancelled). Copies
// share one state; cancel() may be called from any thread, also before the request starts, and a
// cancelled request ends with BrvHttpClientError explicitlyCancelled.
class BrvCancellationToken {
public:
    BrvCancellationToken();

    void cancel() const;
    bool isCancelled() const;

    // For the request in flight: action runs once, on the cancelling thread, under the token's lock
    // (so it must only post work elsewhere). Returns an id for removeAction(). When the token is
    // already cancelled, the action is not kept and 0 is returned.
    int addAction(std::function<void()> action) const;
    void removeAction(int id) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
