#pragma once

#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/Common/BrvHttpMethod.h"
#include "BrivelAPI/Common/Internal/BrvMultipartScanner.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <optional>

// What the shared session gives back for one request: the status, headers and body when a reply
// arrived, and the client's error when the request failed or the reply did not pass validation.
struct BrvHttpResponse {
    BrvHttpMethod method = BrvHttpMethod::get;
    QUrl url;
    std::optional<int> statusCode;             // absent when no reply arrived
    QList<QPair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> body;            // present (maybe empty) whenever a reply arrived
    std::optional<BrvHttpClientError> error;
    // Where the parts of a multipart body lie, when the request asked for them to be found as the
    // body arrived (BrvHttpRequest::multipartReply) and the reply was read whole by the session's
    // own reader; none otherwise.
    std::optional<BrvMultipartScanner::Layout> multipartLayout;

    // The value of a reply header, its name compared without case.
    std::optional<QByteArray> header(const QByteArray& name) const;
};
