/*
 * Describes one entry of the notification list: ids, the recipient, a title, an optional read date
 * and the kind-specific info. jsonFields maps all of these to their keys, and BrvJsonRecord
 * decodes and encodes them. BrvNotificationsAPI::read returns this record, and list returns pages
 * of it.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/Common/UserNotificationType.h"
#include "BrivelAPI/api/NotificationsAPI/BrvUserNotificationInfoResponse.h"
#include "BrivelAPI/api/UserAPI/BrvUserSmallResponse.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// One user notification. Dates are the server's texts, never parsed; info's own "type" decides its
// contents, never userNotificationType.
struct BrvUserNotificationResponse {
    qint64 id = 0;
    UserNotificationType userNotificationType = UserNotificationType::brivelLinkNew;
    QString createdDate;
    BrvUserSmallResponse recipient;
    qint64 relatedId = 0;
    QString title;
    std::optional<QString> readDate;
    // BrvUserNotificationInfoResponse declares a constructor and no default one, so the member
    // needs a starting value. An empty storage payload fills it until decoding replaces it.
    BrvUserNotificationInfoResponse info =
        BrvUserNotificationInfoResponse::storage(BrvStorageLimitNotificationResponse{});
    // Optional, so having no count is a different value from a count of zero.
    std::optional<qint64> unreadNotificationsCount;

    static auto jsonFields()
    {
        using R = BrvUserNotificationResponse;
        return std::tuple{BrvJsonField("id", &R::id),
                          BrvJsonField("userNotificationType", &R::userNotificationType),
                          BrvJsonField("createdDate", &R::createdDate),
                          BrvJsonField("recipient", &R::recipient),
                          BrvJsonField("relatedId", &R::relatedId),
                          BrvJsonField("title", &R::title),
                          BrvJsonField("readDate", &R::readDate),
                          BrvJsonField("info", &R::info),
                          BrvJsonField("unreadNotificationsCount", &R::unreadNotificationsCount)};
    }
    static BrvUserNotificationResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvUserNotificationResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
};
