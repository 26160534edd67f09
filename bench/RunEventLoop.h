#pragma once

#include <QEventLoop>
#include <QTimer>

#include <chrono>

// Runs the event loop for the duration, for the benchmarks that let their peers answer meanwhile.
inline void runEventLoopFor(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}
