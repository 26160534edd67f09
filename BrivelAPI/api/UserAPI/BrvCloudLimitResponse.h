#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>

// The user's cloud storage allowance and how much of it is used, in kilobytes.
struct BrvCloudLimitResponse {
    float allowanceInKb = 0;
    float usedBrivelCloudDataInKb = 0;

    static auto jsonFields()
    {
        using R = BrvCloudLimitResponse;
        return std::tuple{BrvJsonField("allowanceInKb", &R::allowanceInKb),
                          BrvJsonField("usedBrivelCloudDataInKb", &R::usedBrivelCloudDataInKb)};
    }
    static BrvCloudLimitResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvCloudLimitResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvCloudLimitResponse&) const = default;
};
