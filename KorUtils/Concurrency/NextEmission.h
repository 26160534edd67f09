#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <optional>
#include <tuple>
#include <type_traits>

// Awaits the next emission of a signal and gives its arguments as a tuple, on the sender's thread,
// through its event loop. The connection is single-shot: a signal that fires again before the event
// loop delivered the first emission resumes nobody a second time. (qCoro(sender, signal) of QCoro 0.8
// queues one resumption per emission and so resumes a finished coroutine when the signal fires twice
// in a row.) A sender that is destroyed first never resumes the awaiting coroutine, as with qCoro.
//     co_await nextEmission(this, &GatewayAppState::countsRefreshed);
template <typename Sender, typename... Args>
class NextEmission {
public:
    using Result = std::tuple<std::decay_t<Args>...>;

    NextEmission(Sender* sender, void (Sender::*signal)(Args...)) : m_sender(sender), m_signal(signal) {}

    bool await_ready() const noexcept { return m_sender.isNull(); }
    void await_suspend(std::coroutine_handle<> awaiting)
    {
        QObject::connect(
            m_sender.data(), m_signal, m_sender.data(),
            [this, awaiting](Args... arguments) {
                m_result.emplace(arguments...);
                awaiting.resume();
            },
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    Result await_resume() { return m_result ? std::move(*m_result) : Result(); }

private:
    QPointer<Sender> m_sender;
    void (Sender::*m_signal)(Args...);
    std::optional<Result> m_result;
};

template <typename Sender, typename... Args>
QCoro::Task<std::tuple<std::decay_t<Args>...>> nextEmission(Sender* sender, void (Sender::*signal)(Args...))
{
    NextEmission<Sender, Args...> emission(sender, signal);   // named: g++ 12 destroys such a temporary twice in a co_await
    co_return co_await emission;
}
