#pragma once

#include "BrivelGateway/Log/GatewayLogging.h"

#include <atomic>
#include <chrono>

// A transfer log that counts the images recorded as synced and notes when the first one and the last
// of the expected number were, and counts the STOW requests begun. Any thread.
class SyncCounter final : public GatewayLogging {
public:
    using Clock = std::chrono::steady_clock;

    explicit SyncCounter(qint64 expectedImages) : m_expected(expectedImages) {}

    void log(const GatewayLogEvent& event) override
    {
        if (event.action == GatewayLogAction::uploadAttemptStarted)
            ++m_requests;
        if (event.action != GatewayLogAction::uploadResultRecorded || event.outcome != GatewayLogOutcome::succeeded)
            return;
        const qint64 images = event.details ? event.details->value(QStringLiteral("updated_images")).toLongLong() : 0;
        Clock::rep none = 0;
        if (images > 0)
            m_firstSyncedAt.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
        if (m_synced.fetch_add(images) + images >= m_expected)
            m_lastSyncedAt.store(Clock::now().time_since_epoch().count());
    }
    bool done() const { return m_lastSyncedAt.load() != 0; }
    Clock::time_point lastSyncedAt() const { return Clock::time_point(Clock::duration(m_lastSyncedAt.load())); }
    // When the first image was recorded as synced; the clock's epoch before that.
    Clock::time_point firstSyncedAt() const { return Clock::time_point(Clock::duration(m_firstSyncedAt.load())); }
    qint64 requests() const { return m_requests.load(); }   // STOW requests begun

private:
    const qint64 m_expected;
    std::atomic<qint64> m_requests{0};
    std::atomic<qint64> m_synced{0};
    std::atomic<Clock::rep> m_lastSyncedAt{0};
    std::atomic<Clock::rep> m_firstSyncedAt{0};
};
