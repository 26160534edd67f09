#pragma once

#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsAPIProtocol.h"

#include <QString>

// The cloud's terms and conditions resource. A reply whose "success" is false is returned like any
// other; a reply that does not decode (a date in another form included) fails the call.
class BrvBrivelCloudTermsAPI : public BrvBrivelCloudTermsAPIProtocol {
public:
    BrvBrivelCloudTermsAPI();

    QCoro::Task<BrvBrivelCloudTermsResponse> getTerms() override;
    QCoro::Task<BrvBrivelCloudTermsStatusResponse> getStatus() override;
    QCoro::Task<BrvBrivelCloudTermsAcceptResponse> accept(BrvBrivelCloudTermsAcceptRequest request) override;
    QCoro::Task<BrvBrivelCloudTermsDeclineResponse> decline(BrvBrivelCloudTermsDeclineRequest request) override;
    QCoro::Task<> clear() override;

private:
    QUrl url(const QString& operation = {}) const;

    const QString m_apiPath;
};
