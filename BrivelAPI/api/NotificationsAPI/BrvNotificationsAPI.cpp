/*
 * Implements the notification endpoints. Each call joins the base URL, the fixed
 * api/usernotifications path and optional segments, then awaits an AsyncHandler request and
 * returns its decoded reply. list sends the search filter in the query, while read and markAllRead
 * are PUTs.
 */
#include "BrivelAPI/api/NotificationsAPI/BrvNotificationsAPI.h"

#include "BrivelAPI/Common/AsyncHandler.h"
#include "BrivelAPI/Common/BrvEmptyRequest.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Common/UrlPath.h"
#include "BrivelAPI/api/NotificationsAPI/BrvReadMessageRequest.h"

BrvNotificationsAPI::BrvNotificationsAPI() : m_apiPath(QStringLiteral("api/usernotifications")) {}

QUrl BrvNotificationsAPI::url(const QStringList& segments) const
{
    // With no segments, as list calls it, the URL is the collection itself; read with id 7 yields
    // <base>/api/usernotifications/7.
    return UrlPath::appendingPathComponents(UrlPath::appendingPath(NetworkSettings::baseUrl(), m_apiPath), segments);
}

QCoro::Task<BrvListResponse<BrvUserNotificationResponse>> BrvNotificationsAPI::list(BrvSearchFilterRequest request)
{
    QCoro::Task<BrvListResponse<BrvUserNotificationResponse>> sent =
        AsyncHandler::request<BrvListResponse<BrvUserNotificationResponse>>(
            BrvHttpMethod::get, url(), AsyncHandler::parameters(request),
            AsyncHandler::headers(AsyncHandler::jsonMediaType()), AsyncHandler::Encoding::searchFilter);
    co_return co_await std::move(sent);
}

QCoro::Task<BrvUserNotificationResponse> BrvNotificationsAPI::read(qint64 id)
{
    // The body is always {"read": true}, so this call cannot mark a notification unread.
    QCoro::Task<BrvUserNotificationResponse> sent = AsyncHandler::request<BrvUserNotificationResponse>(
        BrvHttpMethod::put, url({QString::number(id)}), AsyncHandler::parameters(BrvReadMessageRequest{true}));
    co_return co_await std::move(sent);
}

QCoro::Task<BrvUnreadCountResponse> BrvNotificationsAPI::markAllRead()
{
    QCoro::Task<BrvUnreadCountResponse> sent = AsyncHandler::request<BrvUnreadCountResponse>(
        BrvHttpMethod::put, url({QStringLiteral("markallread")}), AsyncHandler::parameters(BrvEmptyRequest{}));
    co_return co_await std::move(sent);
}
