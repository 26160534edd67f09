#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

// Upload speed in megabits per second, smoothed over the throughput samples of the uploads and
// shown at most every 1.2 s; back to 0 after the reset interval without samples, or when reset
// because nothing is pending. Lives on the GUI thread.
class UploadSpeed : public QObject {
    Q_OBJECT
    Q_PROPERTY(double uploadSpeedMbps READ uploadSpeedMbps NOTIFY changed)

public:
    using Clock = std::function<QDateTime()>;
    static constexpr std::chrono::milliseconds defaultResetInterval = std::chrono::seconds(8);

    // An empty clock is the system's.
    explicit UploadSpeed(Clock clock = {}, std::chrono::milliseconds resetInterval = defaultResetInterval,
                         QObject* parent = nullptr);

    double uploadSpeedMbps() const { return m_uploadSpeedMbps; }
    std::chrono::milliseconds resetInterval() const { return m_resetTimer.intervalAsDuration(); }

    void recordUploadThroughput(qint64 bytes, double seconds);
    void resetUploadSpeed();
    void scheduleUploadSpeedReset();

signals:
    void changed();

private:
    QDateTime now() const;

    Clock m_clock;
    double m_uploadSpeedMbps = 0;
    QDateTime m_lastUploadSpeedUpdateAt;   // invalid: long ago, so the next sample shows at once
    QTimer m_resetTimer;
};
