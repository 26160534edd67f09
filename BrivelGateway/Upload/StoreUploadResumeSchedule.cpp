#include "BrivelGateway/Upload/StoreUploadResumeSchedule.h"

#include <algorithm>

StoreUploadResumeSchedule::StoreUploadResumeSchedule(Delays delays, const OneShotTimer::Factory& timers,
                                                     Request request)
    : m_delays(delays),
      m_request(std::move(request)),
      m_unreachableDelay(delays.first),
      m_unreachableTimer(OneShotTimer::make(timers)),
      m_refusalTimer(OneShotTimer::make(timers))
{
}

void StoreUploadResumeSchedule::runStarted()
{
    m_refusalTimer->stop();   // the outage's timetable stays: this run may meet the cloud still away
}

void StoreUploadResumeSchedule::runFinished(const StoreUpload::RunSummary& summary,
                                            std::optional<std::chrono::milliseconds> untilRefusalDelayEnds)
{
    const bool unreachable = summary.stopReason == StoreUpload::StopReason::cloudUnreachable;
    // An outage is under way while its timetable runs: the timer is armed again as each attempt falls due.
    if (m_unreachableTimer->isActive() && (summary.successfulUploads > 0 || !unreachable)) {
        m_unreachableTimer->stop();
        m_unreachableDelay = m_delays.first;
    }
    if (unreachable && !m_unreachableTimer->isActive())
        m_unreachableTimer->start(m_unreachableDelay, [this] { attemptDue(); });
    if (untilRefusalDelayEnds)
        m_refusalTimer->start(*untilRefusalDelayEnds, [this] { m_request(refusalDelayReason); });
}

void StoreUploadResumeSchedule::attemptDue()
{
    // The next attempt is timed from this one, not from when its run ends, so the timetable holds
    // however long runs take and whatever else starts them.
    m_unreachableDelay = std::min(m_unreachableDelay * 2, std::max(m_delays.longest, m_delays.first));
    m_unreachableTimer->start(m_unreachableDelay, [this] { attemptDue(); });
    m_request(unreachableReason);
}
