/*
 * Builds and encodes the tagged notification contents. One factory per case places the payload at
 * a fixed variant index. fromJson reads the object's type and passes the whole object to the
 * matching record's decoder, and toJson encodes whichever payload is held.
 */
#include "BrivelAPI/api/NotificationsAPI/BrvUserNotificationInfoResponse.h"

#include "KorUtils/PropertyWrappers/JsonCoding.h"

// kind() casts the variant index straight to Case. The indices used by the four factories must
// therefore follow the order of both Case and Payload.
BrvUserNotificationInfoResponse BrvUserNotificationInfoResponse::message(BrvMessageNotificationResponse payload)
{
    return BrvUserNotificationInfoResponse(Payload(std::in_place_index<0>, std::move(payload)));
}

BrvUserNotificationInfoResponse BrvUserNotificationInfoResponse::storage(BrvStorageLimitNotificationResponse payload)
{
    return BrvUserNotificationInfoResponse(Payload(std::in_place_index<1>, std::move(payload)));
}

BrvUserNotificationInfoResponse BrvUserNotificationInfoResponse::brivelEventNew(
    BrvBrivelLinkNotificationResponse payload)
{
    // Indices 2 and 3 hold the same type, so only the explicit index separates a new link from a
    // deleted one.
    return BrvUserNotificationInfoResponse(Payload(std::in_place_index<2>, std::move(payload)));
}

BrvUserNotificationInfoResponse BrvUserNotificationInfoResponse::brivelEventDeleted(
    BrvBrivelLinkNotificationResponse payload)
{
    return BrvUserNotificationInfoResponse(Payload(std::in_place_index<3>, std::move(payload)));
}

BrvUserNotificationInfoResponse BrvUserNotificationInfoResponse::fromJson(const QJsonObject& json)
{
    // The type is decoded on its own first; each branch then decodes the whole object again, type
    // included, into its record.
    const UserNotificationType type = JsonCoding::decode<UserNotificationType>(json.value(QStringLiteral("type")));
    switch (type.value()) {
    case UserNotificationType::chatMessageNew:
        return message(BrvMessageNotificationResponse::fromJson(json));
    case UserNotificationType::lowStorage:
        return storage(BrvStorageLimitNotificationResponse::fromJson(json));
    case UserNotificationType::brivelLinkNew:
        return brivelEventNew(BrvBrivelLinkNotificationResponse::fromJson(json));
    case UserNotificationType::brivelLinkDeleted:
        return brivelEventDeleted(BrvBrivelLinkNotificationResponse::fromJson(json));
    }
    // Reached only when type.value() is outside the four handled enumerators.
    throw JsonDecodingError(QStringLiteral("Unknown notification type."));
}

QJsonObject BrvUserNotificationInfoResponse::toJson() const
{
    return std::visit([](const auto& payload) { return payload.toJson(); }, m_payload);
}
