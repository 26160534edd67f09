#pragma once

#include "BrivelAPI/Common/BrvCancellationToken.h"
#include "BrivelAPI/Common/BrvHttpMethod.h"
#include "BrivelAPI/Common/BrvReplySink.h"
#include "BrivelAPI/Common/BrvRetryPolicy.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QHttpMultiPart;
class QIODevice;

// A body streamed from a file, opened anew for every attempt; never held whole in memory.
struct BrvFileBody {
    QString path;
    bool operator==(const BrvFileBody&) const = default;
};

// A multipart form made anew for every attempt (a sent form cannot be sent again).
using BrvMultipartBody = std::function<std::unique_ptr<QHttpMultiPart>()>;

// A body read from a device made anew for every attempt, open for reading, with random access and a
// known size so that it is streamed, never held whole in memory. None when it cannot be made. The
// device is made on the GUI thread and read on a thread of the transport's (see BrvStreamedReply).
using BrvDeviceBody = std::function<std::unique_ptr<QIODevice>()>;

using BrvRequestBody = std::variant<std::monostate, QByteArray, BrvFileBody, BrvMultipartBody, BrvDeviceBody>;

// Bytes sent so far and the total (-1 while unknown); called on the GUI thread.
using BrvProgressCallback = std::function<void(qint64 sent, qint64 total)>;

// One request for the shared session.
struct BrvHttpRequest {
    BrvHttpMethod method = BrvHttpMethod::get;
    QUrl url;
    QMap<QString, QString> headers;   // name to value; the order on the wire is not defined
    BrvRequestBody body;
    std::optional<BrvRetryPolicy> retryPolicy;   // none: sent once
    BrvProgressCallback uploadProgress;
    BrvProgressCallback downloadProgress;   // bytes of the reply body received so far and in all
    std::optional<BrvCancellationToken> cancellation;
    // The reply may be large (a whole study, held in memory): a GET is then read by the session's own
    // HTTP/1.1 reader, on a thread of its own, into one buffer of the reply's length (where no proxy
    // applies), instead of being gathered in pieces and copied.
    bool largeReply = false;
    // Of a large reply: when it is multipart (a Content-Type with a boundary), the reader finds its
    // parts as its bytes arrive (BrvHttpResponse::multipartLayout), so that they are known when its
    // last byte is, without another pass over it.
    bool multipartReply = false;
    // Of a large reply: a sink for each attempt, which may take the body as it arrives instead of its
    // being held; the reply then has no body of its own. No limit of the session's holds for what it takes.
    BrvReplySinkSource replySink;

    // The value of a header, its name compared without case.
    std::optional<QString> header(const QString& name) const;
};
