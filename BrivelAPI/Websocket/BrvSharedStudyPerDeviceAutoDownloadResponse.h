#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/api/MagicLinkAPI/BrvSharedStudyAutoDownloadResponse.h"

#include <QJsonObject>
#include <QList>

// The automatic downloads waiting, one entry per device; the list may be empty.
struct BrvSharedStudyPerDeviceAutoDownloadResponse {
    QList<BrvSharedStudyAutoDownloadResponse> devices;

    static auto jsonFields()
    {
        using R = BrvSharedStudyPerDeviceAutoDownloadResponse;
        return std::tuple{BrvJsonField("devices", &R::devices)};
    }
    static BrvSharedStudyPerDeviceAutoDownloadResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvSharedStudyPerDeviceAutoDownloadResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
};
