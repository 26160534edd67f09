#pragma once

#include "BrivelAPI/api/BrivelCloudUsageAPI/BrvCloudUsageAPIProtocol.h"

#include <QString>

// The usage figures under <base>/api/brivelcloudusage; failures are those of every JSON endpoint
// (AsyncHandler). Needs no user id.
class BrvBrivelCloudUsageAPI : public BrvCloudUsageAPIProtocol {
public:
    BrvBrivelCloudUsageAPI();

    // GET <base>/api/brivelcloudusage/current-month, without a query.
    QCoro::Task<BrvCloudUsageResponse> currentMonth() override;

private:
    const QString m_apiPath;
};
