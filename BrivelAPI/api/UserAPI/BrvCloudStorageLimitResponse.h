#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>

// A storage limit with the data used by shared links and by the cloud, in kilobytes.
struct BrvCloudStorageLimitResponse {
    float limitInKb = 0;
    float usedMagicLinkDataInKb = 0;
    float usedBrivelCloudDataInKb = 0;

    static auto jsonFields()
    {
        using R = BrvCloudStorageLimitResponse;
        return std::tuple{BrvJsonField("limitInKb", &R::limitInKb),
                          BrvJsonField("usedMagicLinkDataInKb", &R::usedMagicLinkDataInKb),
                          BrvJsonField("usedBrivelCloudDataInKb", &R::usedBrivelCloudDataInKb)};
    }
    static BrvCloudStorageLimitResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvCloudStorageLimitResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvCloudStorageLimitResponse&) const = default;
};
