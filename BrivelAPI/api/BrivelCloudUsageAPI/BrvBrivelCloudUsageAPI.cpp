/*
 * Fetches this month's usage figures from <base>/api/brivelcloudusage with one GET request.
 */
#include "BrivelAPI/api/BrivelCloudUsageAPI/BrvBrivelCloudUsageAPI.h"

#include "BrivelAPI/Common/AsyncHandler.h"
#include "BrivelAPI/Common/BrvEmptyRequest.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Common/UrlPath.h"

BrvBrivelCloudUsageAPI::BrvBrivelCloudUsageAPI() : m_apiPath(QStringLiteral("api/brivelcloudusage")) {}

QCoro::Task<BrvCloudUsageResponse> BrvBrivelCloudUsageAPI::currentMonth()
{
    // The URL is built on each call from the current base URL, with "current-month" added as one
    // path component.
    const QUrl url = UrlPath::appendingPathComponents(UrlPath::appendingPath(NetworkSettings::baseUrl(), m_apiPath),
                                                      {QStringLiteral("current-month")});
    QCoro::Task<BrvCloudUsageResponse> sent = AsyncHandler::request<BrvCloudUsageResponse>(
        BrvHttpMethod::get, url, AsyncHandler::parameters(BrvEmptyRequest{}));
    // Errors from the request or from decoding end this task.
    co_return co_await std::move(sent);
}
