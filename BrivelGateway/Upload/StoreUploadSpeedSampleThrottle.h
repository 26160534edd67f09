#pragma once

#include <mutex>

namespace StoreUpload {

// Lets through at most one upload-speed sample per interval for one upload attempt.
class SpeedSampleThrottle {
public:
    explicit SpeedSampleThrottle(double minimumInterval = 1.0) : m_minimumInterval(minimumInterval) {}

    // Whether a sample may be sent at this time (seconds on any one clock); when so, the interval
    // starts again from it. One step under the lock, whatever thread asks.
    [[nodiscard]] bool shouldEmit(double at);

private:
    double m_lastSampleTimestamp = 0;
    double m_minimumInterval;
    std::mutex m_lock;
};

} // namespace StoreUpload
