/*
 * Names the kind and file name of a chat attachment. BrvMessagingAPI::messageForm writes these two
 * members as the FileTypes[0] form fields, while jsonFields gives the JSON keys that BrvJsonRecord
 * uses.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/api/MessagingAPI/FileType.h"

#include <QJsonObject>
#include <QString>

// The kind and name of a chat message's attachment.
struct BrvFileTypeCreateRequest {
    FileType fileType = FileType::dicomFile;
    QString fileName;

    static auto jsonFields()
    {
        using R = BrvFileTypeCreateRequest;
        return std::tuple{BrvJsonField("fileType", &R::fileType), BrvJsonField("fileName", &R::fileName)};
    }
    static BrvFileTypeCreateRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvFileTypeCreateRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvFileTypeCreateRequest&) const = default;
};
