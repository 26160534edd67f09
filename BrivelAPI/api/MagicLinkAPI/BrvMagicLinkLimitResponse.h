#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>

// A user's storage limit for sharing by magic link and how much of it is used, in kilobytes.
struct BrvMagicLinkLimitResponse {
    float limitInKb = 0;
    float usedDataInKb = 0;

    static auto jsonFields()
    {
        using R = BrvMagicLinkLimitResponse;
        return std::tuple{BrvJsonField("limitInKb", &R::limitInKb), BrvJsonField("usedDataInKb", &R::usedDataInKb)};
    }
    static BrvMagicLinkLimitResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvMagicLinkLimitResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvMagicLinkLimitResponse&) const = default;
};
