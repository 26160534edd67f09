/*
 * Holds the contents of a low-storage notification, which
 * BrvUserNotificationInfoResponse::fromJson picks when the type is lowStorage. jsonFields maps
 * both members to their JSON keys.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/Common/UserNotificationType.h"

#include <QJsonObject>

// What a low-storage notification carries: the storage in use, in kilobytes.
struct BrvStorageLimitNotificationResponse {
    UserNotificationType type = UserNotificationType::lowStorage;
    // A float keeps about seven significant digits, so 123456789 kilobytes is held as 123456792.
    float usedStorageInKb = 0;

    static auto jsonFields()
    {
        using R = BrvStorageLimitNotificationResponse;
        return std::tuple{BrvJsonField("type", &R::type), BrvJsonField("usedStorageInKb", &R::usedStorageInKb)};
    }
    static BrvStorageLimitNotificationResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvStorageLimitNotificationResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
};
