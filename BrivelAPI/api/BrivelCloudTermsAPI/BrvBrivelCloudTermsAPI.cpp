/*
 * Calls the cloud's terms endpoints under <base>/api/brivelCloud/terms, each as one awaited JSON
 * request through AsyncHandler. Reading the terms and the status uses GET with an empty parameter
 * set; accepting, declining and clearing use POST.
 */
#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsAPI.h"

#include "BrivelAPI/Common/AsyncHandler.h"
#include "BrivelAPI/Common/BrvEmptyRequest.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Common/UrlPath.h"

// The resource path is fixed at construction and joined to the base URL only when a call is made.
BrvBrivelCloudTermsAPI::BrvBrivelCloudTermsAPI() : m_apiPath(QStringLiteral("api/brivelCloud/terms")) {}

QUrl BrvBrivelCloudTermsAPI::url(const QString& operation) const
{
    // The base URL is read on every call, so a changed setting applies to the next request.
    const QUrl resource = UrlPath::appendingPath(NetworkSettings::baseUrl(), m_apiPath);
    // An empty operation names the resource itself; url("status") gives
    // <base>/api/brivelCloud/terms/status.
    return operation.isEmpty() ? resource : UrlPath::appendingPathComponents(resource, {operation});
}

QCoro::Task<BrvBrivelCloudTermsResponse> BrvBrivelCloudTermsAPI::getTerms()
{
    QCoro::Task<BrvBrivelCloudTermsResponse> sent = AsyncHandler::request<BrvBrivelCloudTermsResponse>(
        BrvHttpMethod::get, url(), AsyncHandler::parameters(BrvEmptyRequest{}));
    co_return co_await std::move(sent);
}

QCoro::Task<BrvBrivelCloudTermsStatusResponse> BrvBrivelCloudTermsAPI::getStatus()
{
    QCoro::Task<BrvBrivelCloudTermsStatusResponse> sent = AsyncHandler::request<BrvBrivelCloudTermsStatusResponse>(
        BrvHttpMethod::get, url(QStringLiteral("status")), AsyncHandler::parameters(BrvEmptyRequest{}));
    co_return co_await std::move(sent);
}

QCoro::Task<BrvBrivelCloudTermsAcceptResponse> BrvBrivelCloudTermsAPI::accept(BrvBrivelCloudTermsAcceptRequest request)
{
    QCoro::Task<BrvBrivelCloudTermsAcceptResponse> sent = AsyncHandler::request<BrvBrivelCloudTermsAcceptResponse>(
        BrvHttpMethod::post, url(QStringLiteral("accept")), AsyncHandler::parameters(request));
    co_return co_await std::move(sent);
}

QCoro::Task<BrvBrivelCloudTermsDeclineResponse> BrvBrivelCloudTermsAPI::decline(
    BrvBrivelCloudTermsDeclineRequest request)
{
    QCoro::Task<BrvBrivelCloudTermsDeclineResponse> sent = AsyncHandler::request<BrvBrivelCloudTermsDeclineResponse>(
        BrvHttpMethod::post, url(QStringLiteral("decline")), AsyncHandler::parameters(request));
    co_return co_await std::move(sent);
}

// Clearing reads the reply as an empty response and discards it; a failed request still ends the
// task with its error.
QCoro::Task<> BrvBrivelCloudTermsAPI::clear()
{
    QCoro::Task<BrvEmptyResponse> sent = AsyncHandler::request<BrvEmptyResponse>(
        BrvHttpMethod::post, url(QStringLiteral("clear")), AsyncHandler::parameters(BrvEmptyRequest{}));
    co_await std::move(sent);
}
