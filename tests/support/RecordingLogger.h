#pragma once

#include "BrivelGateway/Log/GatewayLogEvent.h"
#include "BrivelGateway/Log/GatewayLogging.h"

#include <QList>

#include <chrono>
#include <condition_variable>
#include <mutex>

// Keeps every transfer-log event it is given, from any thread, for a test to look at.
class RecordingLogger final : public GatewayLogging {
public:
    void log(const GatewayLogEvent& event) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_events << event;
        }
        m_logged.notify_all();
    }
    // Waits until count events were logged; false when they did not come in time.
    bool waitForEvents(qsizetype count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const
    {
        std::unique_lock lock(m_mutex);
        return m_logged.wait_for(lock, timeout, [&] { return m_events.size() >= count; });
    }
    QList<GatewayLogEvent> events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_events.clear();
    }
    QList<GatewayLogEvent> eventsOf(GatewayLogAction action) const
    {
        QList<GatewayLogEvent> matching;
        for (const GatewayLogEvent& event : events()) {
            if (event.action == action)
                matching << event;
        }
        return matching;
    }
    QStringList actions() const
    {
        QStringList raw;
        for (const GatewayLogEvent& event : events())
            raw << event.action.rawValue();
        return raw;
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_logged;
    QList<GatewayLogEvent> m_events;
};
