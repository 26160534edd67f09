#pragma once

// Timers on a clock the test moves itself: advance() fires, in the order they fall due, every timer
// due by the new time, also those that a fired one started. Nothing waits on the real clock.
#include "KorUtils/Concurrency/OneShotTimer.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class ManualTimers {
public:
    using Duration = std::chrono::milliseconds;

    // Timers made by the factory belong to this clock; they may outlive it (then they never fire).
    OneShotTimer::Factory factory()
    {
        return [state = m_state]() -> std::unique_ptr<OneShotTimer> { return std::make_unique<Timer>(state); };
    }

    Duration now() const { return m_state->now; }
    // How long until the next timer falls due; none while no timer waits.
    std::optional<Duration> untilNext() const
    {
        std::optional<Duration> next;
        for (const Timer* timer : m_state->timers) {
            if (timer->due && (!next || *timer->due < *next))
                next = *timer->due;
        }
        if (!next)
            return std::nullopt;
        return *next - m_state->now;
    }
    // Moves the clock on by that much, firing what falls due on the way.
    void advance(Duration by)
    {
        const Duration end = m_state->now + by;
        while (Timer* timer = earliestDueBy(end)) {
            m_state->now = *timer->due;
            timer->due.reset();
            const OneShotTimer::Fire fire = timer->fire;
            if (fire)
                fire();
        }
        m_state->now = end;
    }
    // Moves the clock to the next timer and fires it; false when none waits.
    bool fireNext()
    {
        const std::optional<Duration> next = untilNext();
        if (!next)
            return false;
        advance(*next);
        return true;
    }

private:
    struct State;
    class Timer final : public OneShotTimer {
    public:
        explicit Timer(std::shared_ptr<State> state) : m_state(std::move(state)) { m_state->timers.push_back(this); }
        ~Timer() override { std::erase(m_state->timers, this); }
        void start(Duration delay, Fire callback) override
        {
            fire = std::move(callback);
            due = m_state->now + std::max(delay, Duration(0));
        }
        void stop() override { due.reset(); }
        bool isActive() const override { return due.has_value(); }

        std::optional<Duration> due;
        Fire fire;

    private:
        std::shared_ptr<State> m_state;
    };
    struct State {
        Duration now{0};
        std::vector<Timer*> timers;
    };

    Timer* earliestDueBy(Duration end) const
    {
        Timer* earliest = nullptr;
        for (Timer* timer : m_state->timers) {
            if (timer->due && *timer->due <= end && (!earliest || *timer->due < *earliest->due))
                earliest = timer;
        }
        return earliest;
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};
