#pragma once

#include <chrono>
#include <functional>
#include <memory>

// Calls back once, a delay after start(), on the thread the timer lives on. A start while it waits
// replaces the wait. Waits that tests drive themselves go through this seam instead of a QTimer.
class OneShotTimer {
public:
    using Fire = std::function<void()>;
    // Makes a new timer; an empty factory stands for the event loop's own (make()).
    using Factory = std::function<std::unique_ptr<OneShotTimer>()>;

    virtual ~OneShotTimer() = default;
    virtual void start(std::chrono::milliseconds delay, Fire fire) = 0;
    virtual void stop() = 0;
    [[nodiscard]] virtual bool isActive() const = 0;

    // A timer of the event loop of the calling thread.
    static std::unique_ptr<OneShotTimer> make();
    // The factory's timer, or make() when the factory is empty.
    static std::unique_ptr<OneShotTimer> make(const Factory& factory);
};
