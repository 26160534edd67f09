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
    m_unreachableTimer->stop();
    m_refusalTimer->stop();
}

void StoreUploadResumeSchedule::runFinished(const StoreUpload::RunSummary& summary,
                                            std::optional<std::chrono::milliseconds> untilRefusalDelayEnds)
{
    if (summary.successfulUploads > 0)
        m_unreachableDelay = m_delays.first;
    if (summary.stopReason == StoreUpload::StopReason::cloudUnreachable) {
        m_unreachableTimer->start(m_unreachableDelay, [this] { m_request(unreachableReason); });
        m_unreachableDelay = std::min(m_unreachableDelay * 2, std::max(m_delays.longest, m_delays.first));
    }
    if (untilRefusalDelayEnds)
        m_refusalTimer->start(*untilRefusalDelayEnds, [this] { m_request(refusalDelayReason); });
}
