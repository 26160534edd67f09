#pragma once

#include <QThreadPool>
#include <QUnhandledException>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <exception>
#include <type_traits>
#include <utility>

// Runs blocking work on a pool thread and awaits it; the work's own exception reaches the awaiting
// caller unwrapped, not inside Qt's QUnhandledException. Name a lambda that captures more than plain
// values before the co_await: g++ 12 destroys such a temporary twice when it is made in the
// co_await expression itself.
template <typename Fn>
QCoro::Task<std::invoke_result_t<Fn>> runOnWorker(QThreadPool& pool, Fn fn)
{
    try {
        co_return co_await QtConcurrent::run(&pool, std::move(fn));
    } catch (const QUnhandledException& wrapped) {
        if (wrapped.exception())
            std::rethrow_exception(wrapped.exception());
        throw;
    }
}
