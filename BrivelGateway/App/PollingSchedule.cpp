/*
 * Chains a single-shot timer to the end of each refresh, so refreshes never overlap and each
 * interval counts from the end of the last refresh.
 */
#include "BrivelGateway/App/PollingSchedule.h"

#include <QPointer>

PollingSchedule::PollingSchedule(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { runOnce(); });
}

void PollingSchedule::start(std::chrono::milliseconds interval, Refresh refresh)
{
    if (m_refresh)
        return;
    m_refresh = std::move(refresh);
    m_timer.setInterval(interval);
    runOnce();
}

QCoro::Task<> PollingSchedule::runOnce()
{
    QPointer<PollingSchedule> self(this);
    // The local copy keeps the callable alive through the await even if this object is deleted
    // meanwhile.
    const Refresh refresh = m_refresh;
    co_await refresh();
    if (self)
        m_timer.start();   // the next one an interval after this one ended
}
