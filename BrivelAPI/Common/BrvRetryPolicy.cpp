/*
 * Computes backoff delays, and guards a shared policy with a mutex that hands out copies.
 */
#include "BrivelAPI/Common/BrvRetryPolicy.h"

#include <cmath>

// With a scale of 1000 ms and a base of 2, retries 0, 1 and 2 wait 1000, 2000 and 4000 ms, rounded
// to whole milliseconds.
std::chrono::milliseconds BrvRetryPolicy::delay(int retriesMade) const
{
    return std::chrono::milliseconds(
        std::llround(static_cast<double>(exponentialBackoffScale.count()) * std::pow(exponentialBackoffBase, retriesMade)));
}

BrvRetryPolicy BrvRetryPolicySetting::value() const
{
    std::lock_guard lock(m_mutex);
    return m_policy;
}

void BrvRetryPolicySetting::set(BrvRetryPolicy policy)
{
    std::lock_guard lock(m_mutex);
    m_policy = std::move(policy);
}
