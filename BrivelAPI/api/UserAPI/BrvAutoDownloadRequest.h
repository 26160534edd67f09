#pragma once

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonObject>
#include <QString>

// The device that the automatic-download calls concern, sent in the URL query.
struct BrvAutoDownloadRequest {
    QString deviceId;

    static BrvAutoDownloadRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return {JsonCoding::decode<QString>(json.value(QStringLiteral("deviceId")))};
    }
    QJsonObject toJson() const { return {{QStringLiteral("deviceId"), deviceId}}; }
    bool operator==(const BrvAutoDownloadRequest&) const = default;
};
