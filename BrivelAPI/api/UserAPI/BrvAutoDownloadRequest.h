#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

// The device that the automatic-download calls concern, sent in the URL query.
struct BrvAutoDownloadRequest {
    QString deviceId;

    static auto jsonFields()
    {
        using R = BrvAutoDownloadRequest;
        return std::tuple{BrvJsonField("deviceId", &R::deviceId)};
    }
    static BrvAutoDownloadRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvAutoDownloadRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvAutoDownloadRequest&) const = default;
};
