/*
 * Implements the chat message endpoints. Each URL is built from the configured base, the fixed
 * path api/chatmessages and per-call segments, and each request is handed to AsyncHandler. Every
 * method creates the AsyncHandler task first and then awaits it. sendMessage alone uploads a
 * multipart form built by messageForm, and readMessages discards its empty reply.
 */
#include "BrivelAPI/api/MessagingAPI/BrvMessagingAPI.h"

#include "BrivelAPI/Common/AsyncHandler.h"
#include "BrivelAPI/Common/BrvEmptyRequest.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Common/UrlPath.h"

BrvMessagingAPI::BrvMessagingAPI() : m_apiPath(QStringLiteral("api/chatmessages")) {}

QUrl BrvMessagingAPI::url(const QStringList& segments) const
{
    // The base URL is fetched on each call rather than stored in the object. For example, list
    // with id 42 yields <base>/api/chatmessages/brivelmessage/42.
    return UrlPath::appendingPathComponents(UrlPath::appendingPath(NetworkSettings::baseUrl(), m_apiPath), segments);
}

QCoro::Task<BrvListResponse<BrvMessageListResponse>> BrvMessagingAPI::list(qint64 id, BrvSearchFilterRequest request)
{
    QCoro::Task<BrvListResponse<BrvMessageListResponse>> sent =
        AsyncHandler::request<BrvListResponse<BrvMessageListResponse>>(
            BrvHttpMethod::get, url({QStringLiteral("brivelmessage"), QString::number(id)}),
            AsyncHandler::parameters(request), AsyncHandler::headers(AsyncHandler::jsonMediaType()),
            AsyncHandler::Encoding::searchFilter);
    co_return co_await std::move(sent);
}

BrvMultipartFormData BrvMessagingAPI::messageForm(const BrvCreateMessageRequest& request)
{
    BrvMultipartFormData form;
    form.appendText(QStringLiteral("Message"), request.message);
    if (request.file)
        form.appendFile(QStringLiteral("files"), *request.file);
    // Only index 0 is written, which matches the single attachment a request can carry in its one
    // file member.
    if (request.fileType) {
        form.appendText(QStringLiteral("FileTypes[0].FileType"), request.fileType->fileType.rawValue());
        form.appendText(QStringLiteral("FileTypes[0].FileName"), request.fileType->fileName);
    }
    return form;
}

QCoro::Task<BrvMessageListResponse> BrvMessagingAPI::sendMessage(BrvCreateMessageRequest request, qint64 id,
                                                                  BrvProgressCallback progress,
                                                                  std::optional<BrvCancellationToken> cancellation)
{
    QCoro::Task<BrvMessageListResponse> sent = AsyncHandler::uploadForm<BrvMessageListResponse>(
        url({QStringLiteral("brivelmessage"), QString::number(id)}), messageForm(request), std::move(progress),
        std::move(cancellation));
    co_return co_await std::move(sent);
}

// Unlike list, this passes no JSON media-type header and no search-filter encoding, so
// AsyncHandler's defaults apply to the empty parameters.
QCoro::Task<BrvUnreadMessageCountResponse> BrvMessagingAPI::unreadMessageCount()
{
    QCoro::Task<BrvUnreadMessageCountResponse> sent = AsyncHandler::request<BrvUnreadMessageCountResponse>(
        BrvHttpMethod::get, url({QStringLiteral("unreadmessagecount")}), AsyncHandler::parameters(BrvEmptyRequest{}));
    co_return co_await std::move(sent);
}

// Awaits the PUT to readmessages/<groupId> and drops the empty reply, so the caller gets back only
// completion or the request's failure.
QCoro::Task<> BrvMessagingAPI::readMessages(qint64 groupId)
{
    QCoro::Task<BrvEmptyResponse> sent = AsyncHandler::request<BrvEmptyResponse>(
        BrvHttpMethod::put, url({QStringLiteral("readmessages"), QString::number(groupId)}),
        AsyncHandler::parameters(BrvEmptyRequest{}));
    co_await std::move(sent);
}
