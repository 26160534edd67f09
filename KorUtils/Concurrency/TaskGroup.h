#pragma once

#include <QCoro/QCoroTask>
#include <QtGlobal>

#include <coroutine>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

// Coroutines running side by side whose results are taken in the order they finish, for use on one
// thread (its event loop interleaves them). Results of children still running when the group is
// destroyed are dropped.
//     TaskGroup<int> group;
//     group.add(work(1));
//     group.add(work(2));
//     while (std::optional<int> result = co_await group.next()) ...
template <typename T>
class TaskGroup {
public:
    TaskGroup() : m_state(std::make_shared<State>()) {}
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    // Starts awaiting the task at once.
    void add(QCoro::Task<T> task)
    {
        ++m_state->running;
        QCoro::Task<> detached = runChild(m_state, std::move(task));   // goes on when dropped here
    }

    // The result of the next child to finish, or what it threw; none once no child is left.
    QCoro::Task<std::optional<T>> next()
    {
        std::shared_ptr<State> state = m_state;
        if (state->finished.empty() && state->running > 0) {
            Wake wake{state};   // named: g++ 12 destroys such a temporary twice in a co_await expression
            co_await wake;
        }
        if (state->finished.empty())
            co_return std::nullopt;
        Result result = std::move(state->finished.front());
        state->finished.pop_front();
        if (auto* error = std::get_if<std::exception_ptr>(&result))
            std::rethrow_exception(*error);
        co_return std::move(std::get<T>(result));
    }

    // Children running or finished and not yet taken.
    qsizetype count() const { return m_state->running + static_cast<qsizetype>(m_state->finished.size()); }

private:
    using Result = std::variant<T, std::exception_ptr>;
    struct State {
        std::deque<Result> finished;
        qsizetype running = 0;
        std::coroutine_handle<> waiter;
    };
    struct Wake {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return !state->finished.empty() || state->running == 0; }
        void await_suspend(std::coroutine_handle<> waiting) noexcept { state->waiter = waiting; }
        void await_resume() const noexcept {}
    };

    static QCoro::Task<> runChild(std::shared_ptr<State> state, QCoro::Task<T> task)
    {
        try {
            state->finished.emplace_back(std::in_place_index<0>, co_await std::move(task));
        } catch (...) {
            state->finished.emplace_back(std::in_place_index<1>, std::current_exception());
        }
        --state->running;
        if (std::coroutine_handle<> waiter = std::exchange(state->waiter, {}))
            waiter.resume();
    }

    std::shared_ptr<State> m_state;
};
