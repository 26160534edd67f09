#pragma once

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonObject>

// The user's three unread counters; their JSON keys differ from the field names.
struct BrvUnreadCountResponse {
    qint64 unreadUserNotificationCount = 0;
    qint64 unreadBrivelLinkEventCount = 0;
    qint64 unreadBrivelLinkMessageGroupCount = 0;

    static BrvUnreadCountResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return {JsonCoding::decode<qint64>(json.value(QStringLiteral("unreadNotificationsCount"))),
                JsonCoding::decode<qint64>(json.value(QStringLiteral("unreadSharedStudiesCount"))),
                JsonCoding::decode<qint64>(json.value(QStringLiteral("unreadMessageGroupCount")))};
    }
    QJsonObject toJson() const
    {
        return {{QStringLiteral("unreadNotificationsCount"), unreadUserNotificationCount},
                {QStringLiteral("unreadSharedStudiesCount"), unreadBrivelLinkEventCount},
                {QStringLiteral("unreadMessageGroupCount"), unreadBrivelLinkMessageGroupCount}};
    }
    bool operator==(const BrvUnreadCountResponse&) const = default;
};
