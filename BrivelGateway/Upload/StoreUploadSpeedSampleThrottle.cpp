/*
 * Passes a sample only when the minimum interval has passed since the last one it passed.
 */
#include "BrivelGateway/Upload/StoreUploadSpeedSampleThrottle.h"

namespace StoreUpload {

bool SpeedSampleThrottle::shouldEmit(double at)
{
    std::lock_guard lock(m_lock);
    if (at - m_lastSampleTimestamp < m_minimumInterval)
        return false;
    m_lastSampleTimestamp = at;
    return true;
}

} // namespace StoreUpload
