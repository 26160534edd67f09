#pragma once

#include "BrivelAPI/api/BrivelCloudUsageAPI/BrvCloudUsageResponse.h"

#include <QCoro/QCoroTask>

// This month's usage figures of the signed-in account, so that callers can hold another
// implementation in its place.
class BrvCloudUsageAPIProtocol {
public:
    virtual ~BrvCloudUsageAPIProtocol() = default;

    virtual QCoro::Task<BrvCloudUsageResponse> currentMonth() = 0;
};
