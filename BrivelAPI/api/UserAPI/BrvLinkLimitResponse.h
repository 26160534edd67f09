#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>

// The user's allowance for sharing by link and how much of it is used, in kilobytes.
struct BrvLinkLimitResponse {
    float allowanceInKb = 0;
    float usedMagicLinkDataInKb = 0;

    static auto jsonFields()
    {
        using R = BrvLinkLimitResponse;
        return std::tuple{BrvJsonField("allowanceInKb", &R::allowanceInKb),
                          BrvJsonField("usedMagicLinkDataInKb", &R::usedMagicLinkDataInKb)};
    }
    static BrvLinkLimitResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvLinkLimitResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvLinkLimitResponse&) const = default;
};
