/*
 * Checks the service by sending a GET with no parameters to api/status/ping under the configured
 * base URL; the empty reply is awaited only so failures surface as exceptions.
 */
#include "BrivelAPI/api/StatusAPI/BrvStatusAPI.h"

#include "BrivelAPI/Common/AsyncHandler.h"
#include "BrivelAPI/Common/BrvEmptyRequest.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Common/UrlPath.h"

QCoro::Task<> BrvStatusAPI::ping()
{
    QCoro::Task<BrvEmptyResponse> sent = AsyncHandler::request<BrvEmptyResponse>(
        BrvHttpMethod::get, UrlPath::appendingPath(NetworkSettings::baseUrl(), QStringLiteral("api/status/ping")),
        AsyncHandler::parameters(BrvEmptyRequest{}));
    co_await std::move(sent);
}
