#pragma once

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonObject>
#include <QString>

// The reply of a file upload: where the file was stored and its size in kilobytes.
struct FileUploadResponseModel {
    QString path;
    qint64 sizeKb = 0;

    static FileUploadResponseModel fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return {JsonCoding::decode<QString>(json.value(QStringLiteral("path"))),
                JsonCoding::decode<qint64>(json.value(QStringLiteral("sizeKb")))};
    }
    QJsonObject toJson() const { return {{QStringLiteral("path"), path}, {QStringLiteral("sizeKb"), sizeKb}}; }
    bool operator==(const FileUploadResponseModel&) const = default;
};
