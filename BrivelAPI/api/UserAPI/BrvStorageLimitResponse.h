/*
 * Carries one usage figure from a reply, decoded under the key "usedStorageInKb".
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>

// The storage used, in kilobytes.
struct BrvStorageLimitResponse {
    // A float holds whole kilobytes exactly only up to 16,777,216 (2^24), about 16 GB; larger
    // totals may be rounded.
    float usedStorageInKb = 0;

    static auto jsonFields()
    {
        using R = BrvStorageLimitResponse;
        return std::tuple{BrvJsonField("usedStorageInKb", &R::usedStorageInKb)};
    }
    static BrvStorageLimitResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvStorageLimitResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvStorageLimitResponse&) const = default;
};
