#pragma once

#include "BrivelAPI/Common/AsyncHandler.h"
#include "BrivelAPI/Common/BrvEmptyRequest.h"
#include "BrivelAPI/Common/BrvEmptyResponse.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Common/UrlPath.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

// The one request pattern of the resource families (teaching cases, administration): a fixed path of
// the library below the base URL, then each identifier or word as exactly one percent-encoded path
// segment; the record's JSON form as parameters (the URL query for GET, a JSON body otherwise);
// Accept "application/json"; the reply mapped by AsyncHandler. A path that cannot be built (an empty
// segment, "." or "..") is refused by the session: nothing is sent and the call fails with
// BrvUnknownError.
namespace BrvEndpoint {

// The base URL, the library's path (its slashes stay separators), then the segments, each one segment.
inline QUrl url(const QString& apiPath, const QStringList& segments = {})
{
    return UrlPath::appendingPathComponents(UrlPath::appendingPath(NetworkSettings::baseUrl(), apiPath), segments);
}

// An identifier the service assigned, as its path segment: decimal, a minus sign when negative.
inline QString segment(qint64 id)
{
    return QString::number(id);
}

// Sends the record and returns the reply decoded as a T.
template <typename T, typename Record = BrvEmptyRequest>
QCoro::Task<T> request(BrvHttpMethod method, QUrl address, Record record = {},
                       AsyncHandler::Encoding encoding = AsyncHandler::Encoding::methodDefault)
{
    QCoro::Task<T> sent = AsyncHandler::request<T>(method, std::move(address), AsyncHandler::parameters(record),
                                                   AsyncHandler::headers(AsyncHandler::jsonMediaType()), encoding);
    co_return co_await std::move(sent);
}

// Sends the record; the reply is read as BrvEmptyResponse (any JSON, or no body) and dropped.
template <typename Record = BrvEmptyRequest>
QCoro::Task<> command(BrvHttpMethod method, QUrl address, Record record = {})
{
    QCoro::Task<BrvEmptyResponse> sent = request<BrvEmptyResponse>(method, std::move(address), std::move(record));
    co_await std::move(sent);
}

// Sends the record and reads nothing of the reply: any reply that passes validation succeeds, and a
// failure is the client's error unchanged (a 401 leaves the stored token in place).
template <typename Record = BrvEmptyRequest>
QCoro::Task<> unreadReply(BrvHttpMethod method, QUrl address, Record record = {})
{
    QCoro::Task<> sent = AsyncHandler::requestEmpty(method, std::move(address), AsyncHandler::parameters(record));
    co_await std::move(sent);
}

} // namespace BrvEndpoint
