#pragma once

#include "BrivelAPI/Common/BrvEmptyResponse.h"
#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsAcceptRequest.h"
#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsAcceptResponse.h"
#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsDeclineRequest.h"
#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsDeclineResponse.h"
#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsResponse.h"
#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsStatusResponse.h"

#include <QCoro/QCoroTask>

// The cloud's terms and conditions, as the gateway's terms check and uploader use them; fakes
// stand in for the service in their tests.
class BrvBrivelCloudTermsAPIProtocol {
public:
    virtual ~BrvBrivelCloudTermsAPIProtocol() = default;

    virtual QCoro::Task<BrvBrivelCloudTermsResponse> getTerms() = 0;
    virtual QCoro::Task<BrvBrivelCloudTermsStatusResponse> getStatus() = 0;
    virtual QCoro::Task<BrvBrivelCloudTermsAcceptResponse> accept(BrvBrivelCloudTermsAcceptRequest request) = 0;
    virtual QCoro::Task<BrvBrivelCloudTermsDeclineResponse> decline(BrvBrivelCloudTermsDeclineRequest request) = 0;
    virtual QCoro::Task<> clear() = 0;
};
