#include "BrivelAPI/Common/BrvRetryPolicy.h"

#include <cmath>

std::chrono::milliseconds BrvRetryPolicy::delay(int retriesMade) const
{
    return std::chrono::milliseconds(
        std::llround(static_cast<double>(exponentialBackoffScale.count()) * std::pow(exponentialBackoffBase, retriesMade)));
}
