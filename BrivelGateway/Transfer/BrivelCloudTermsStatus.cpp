#include "BrivelGateway/Transfer/BrivelCloudTermsStatus.h"

#include "BrivelAPI/Common/BrvErrors.h"

QCoro::Task<BrivelCloudTermsStatus> BrivelCloudTermsStatus::fetch()
{
    // TODO(#11): ask BrvBrivelCloudTermsAPI().getStatus() once the terms endpoint is in the cloud client.
    throw BrvUnknownError();
    co_return {};
}
