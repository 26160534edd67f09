#pragma once

#include "BrivelAPI/Common/BrvCancellationToken.h"
#include "BrivelAPI/Common/BrvHttpMethod.h"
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

    // The value of a header, its name compared without case.
    std::optional<QString> header(const QString& name) const;
};
