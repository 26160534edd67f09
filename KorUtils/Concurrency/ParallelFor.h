#pragma once

#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

// Calls body(index) once for every index in [0, count), spread over up to the machine's core count
// of threads (the caller's among them), and returns when every call has returned. Each index is
// taken by exactly one thread, so a body that writes only to its own index's slot needs no lock.
// The first exception a body throws is rethrown here once all threads have stopped; indices not
// yet taken by then are skipped. Blocking: for work already off the GUI thread.
template <typename Body>
void parallelFor(qsizetype count, Body&& body)
{
    std::atomic<qsizetype> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr firstError;
    std::mutex errorMutex;
    const auto work = [&] {
        for (qsizetype index = next++; index < count && !failed; index = next++) {
            try {
                body(index);
            } catch (...) {
                const std::lock_guard lock(errorMutex);
                if (!firstError)
                    firstError = std::current_exception();
                failed = true;
            }
        }
    };
    const qsizetype helpers = std::min<qsizetype>(count, std::max(1, QThread::idealThreadCount())) - 1;
    std::vector<std::thread> threads;
    threads.reserve(std::max<qsizetype>(helpers, 0));
    for (qsizetype i = 0; i < helpers; ++i)
        threads.emplace_back(work);
    work();
    for (std::thread& thread : threads)
        thread.join();
    if (firstError)
        std::rethrow_exception(firstError);
}
