#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/api/MessagingAPI/BrvFileTypeCreateRequest.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// A chat message to send, with at most one attachment. It is sent as a multipart form; its JSON form
// (keys "message", "file", "fileType") is not what the service reads.
struct BrvCreateMessageRequest {
    QString message;
    std::optional<QString> file;                    // the absolute path of a local file
    std::optional<BrvFileTypeCreateRequest> fileType;   // set by the caller when the kind and name go along

    BrvCreateMessageRequest() = default;
    BrvCreateMessageRequest(QString message, std::optional<QString> file)
        : message(std::move(message)), file(std::move(file))
    {
    }

    static auto jsonFields()
    {
        using R = BrvCreateMessageRequest;
        return std::tuple{BrvJsonField("message", &R::message), BrvJsonField("file", &R::file),
                          BrvJsonField("fileType", &R::fileType)};
    }
    static BrvCreateMessageRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvCreateMessageRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvCreateMessageRequest&) const = default;
};
