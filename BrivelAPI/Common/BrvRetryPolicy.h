#pragma once

#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/Common/BrvHttpMethod.h"

#include <QList>

#include <chrono>
#include <mutex>

// When a request is sent again: on a retryable status or passing transport failure of a retryable
// method, up to retryLimit times, after scale * base^n (n: the retries already made).
struct BrvRetryPolicy {
    int retryLimit = 3;
    double exponentialBackoffBase = 2;
    std::chrono::milliseconds exponentialBackoffScale{1000};
    QList<BrvHttpMethod> retryableMethods{BrvHttpMethod::get, BrvHttpMethod::post, BrvHttpMethod::put,
                                          BrvHttpMethod::patch, BrvHttpMethod::deleteMethod, BrvHttpMethod::head};
    QList<int> retryableStatusCodes{500, 502, 503};
    QList<BrvHttpClientError::TransportFailure> retryableTransportFailures{
        BrvHttpClientError::TransportFailure::timedOut,
        BrvHttpClientError::TransportFailure::notConnectedToInternet,
        BrvHttpClientError::TransportFailure::cannotFindHost,
        BrvHttpClientError::TransportFailure::cannotConnectToHost,
        BrvHttpClientError::TransportFailure::networkConnectionLost,
        BrvHttpClientError::TransportFailure::secureConnectionFailed,
        BrvHttpClientError::TransportFailure::badServerResponse,
    };

    std::chrono::milliseconds delay(int retriesMade) const;
    bool operator==(const BrvRetryPolicy&) const = default;
};

// The policy that requests of one kind take when they start, replaceable from any thread.
class BrvRetryPolicySetting {
public:
    explicit BrvRetryPolicySetting(BrvRetryPolicy policy) : m_policy(std::move(policy)) {}

    BrvRetryPolicy value() const;
    void set(BrvRetryPolicy policy);

private:
    mutable std::mutex m_mutex;
    BrvRetryPolicy m_policy;
};
