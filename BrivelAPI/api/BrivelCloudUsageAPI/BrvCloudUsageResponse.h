/*
 * Holds this month's request count and storage and egress figures, mapped to JSON through a key
 * table with a whole-second UTC rule for the reset time.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QDateTime>
#include <QJsonObject>

#include <optional>

// This month's use of the signed-in account as the service counts it, in kilobytes, unchecked.
struct BrvCloudUsageResponse {
    qint64 requestCount = 0;
    // Each allowance pairs with the used figure below it; nothing compares them, so a used value
    // may exceed its allowance or be negative.
    qint64 allowedStorageKb = 0;
    qint64 usedStorageKb = 0;
    qint64 allowedEgressKb = 0;
    qint64 usedEgressKb = 0;
    // Optional, so the record can hold no reset time at all.
    std::optional<QDateTime> egressResetsAtUtc;   // UTC; sent as "yyyy-MM-ddTHH:mm:ssZ" and nothing else

    BrvCloudUsageResponse() = default;
    // Takes every figure in member order, so a full record can be built in one expression.
    BrvCloudUsageResponse(qint64 requestCount, qint64 allowedStorageKb, qint64 usedStorageKb, qint64 allowedEgressKb,
                          qint64 usedEgressKb, std::optional<QDateTime> egressResetsAtUtc)
        : requestCount(requestCount),
          allowedStorageKb(allowedStorageKb),
          usedStorageKb(usedStorageKb),
          allowedEgressKb(allowedEgressKb),
          usedEgressKb(usedEgressKb),
          egressResetsAtUtc(std::move(egressResetsAtUtc))
    {
    }

    static auto jsonFields()
    {
        using R = BrvCloudUsageResponse;
        return std::tuple{BrvJsonField("requestCount", &R::requestCount),
                          BrvJsonField("allowedStorageKb", &R::allowedStorageKb),
                          BrvJsonField("usedStorageKb", &R::usedStorageKb),
                          BrvJsonField("allowedEgressKb", &R::allowedEgressKb),
                          BrvJsonField("usedEgressKb", &R::usedEgressKb),
                          BrvJsonField("egressResetsAtUtc", &R::egressResetsAtUtc, BrvDateRule::wholeSecondsUtc)};
    }
    static BrvCloudUsageResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvCloudUsageResponse>(json);
    }
    // There is no equality operator here, unlike the other records.
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
};
