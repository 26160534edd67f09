#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/api/MagicLinkAPI/BrvSharedStudyAutoDownloadDeviceInfoResponse.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// The automatic downloads waiting for one device, in the server's order; the list may be empty.
struct BrvSharedStudyAutoDownloadResponse {
    QList<BrvSharedStudyAutoDownloadDeviceInfoResponse> deviceInfo;
    QString deviceId;

    static auto jsonFields()
    {
        using R = BrvSharedStudyAutoDownloadResponse;
        return std::tuple{BrvJsonField("deviceInfo", &R::deviceInfo), BrvJsonField("deviceId", &R::deviceId)};
    }
    static BrvSharedStudyAutoDownloadResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvSharedStudyAutoDownloadResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvSharedStudyAutoDownloadResponse&) const = default;
};
