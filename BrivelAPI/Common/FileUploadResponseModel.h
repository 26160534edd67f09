#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

// The reply of a file upload: where the file was stored and its size in kilobytes.
struct FileUploadResponseModel {
    QString path;
    qint64 sizeKb = 0;

    static auto jsonFields()
    {
        using R = FileUploadResponseModel;
        return std::tuple{BrvJsonField("path", &R::path), BrvJsonField("sizeKb", &R::sizeKb)};
    }
    static FileUploadResponseModel fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<FileUploadResponseModel>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const FileUploadResponseModel&) const = default;
};
