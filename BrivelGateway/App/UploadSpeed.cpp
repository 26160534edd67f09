/*
 * Turns upload throughput samples into a smoothed megabit-per-second figure. A single-shot timer
 * is restarted by every sample and by every scheduled reset, and it clears the figure once the
 * interval passes without one. changed() is emitted whenever a value is set or cleared.
 */
#include "BrivelGateway/App/UploadSpeed.h"

#include <cmath>

UploadSpeed::UploadSpeed(Clock clock, std::chrono::milliseconds resetInterval, QObject* parent)
    : QObject(parent), m_clock(std::move(clock))
{
    m_resetTimer.setSingleShot(true);
    m_resetTimer.setInterval(resetInterval);
    connect(&m_resetTimer, &QTimer::timeout, this, &UploadSpeed::resetUploadSpeed);
}

QDateTime UploadSpeed::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

void UploadSpeed::recordUploadThroughput(qint64 bytes, double seconds)
{
    if (bytes < 1 || !(seconds > 0))
        return;
    // Bits per second in millions: 2,000,000 bytes over 4 s is 16,000,000 bits / 4 / 1,000,000 = 4
    // Mbps.
    const double sample = static_cast<double>(bytes) * 8 / seconds / 1'000'000;
    if (!std::isfinite(sample) || sample <= 0)
        return;
    const double current = m_uploadSpeedMbps;
    const QDateTime at = now();
    // An invalid last time counts as not recent, so the first sample after a reset is shown at
    // once.
    const bool recentlyShown = m_lastUploadSpeedUpdateAt.isValid() && m_lastUploadSpeedUpdateAt.msecsTo(at) < 1200;
    if (current > 0 && recentlyShown) {
        scheduleUploadSpeedReset();   // uploads go on: keep the shown value, but not the sample
        return;
    }
    // New samples get weight 0.35: 4 Mbps after a shown 10 Mbps gives 1.4 + 6.5 = 7.9 Mbps. A
    // sample arriving while nothing is shown is taken as is.
    m_uploadSpeedMbps = current > 0 ? 0.35 * sample + 0.65 * current : sample;
    m_lastUploadSpeedUpdateAt = at;
    scheduleUploadSpeedReset();
    emit changed();
}

void UploadSpeed::resetUploadSpeed()
{
    m_resetTimer.stop();
    m_lastUploadSpeedUpdateAt = QDateTime();
    if (m_uploadSpeedMbps == 0)
        return;
    m_uploadSpeedMbps = 0;
    emit changed();
}

void UploadSpeed::scheduleUploadSpeedReset()
{
    m_resetTimer.start();   // a running countdown starts again
}
