/*
 * Holds three counters decoded from one reply through the key table in jsonFields.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>

// The user's three unread counters; their JSON keys differ from the field names.
struct BrvUnreadCountResponse {
    // Zero only until a reply is decoded.
    qint64 unreadUserNotificationCount = 0;
    qint64 unreadBrivelLinkEventCount = 0;
    qint64 unreadBrivelLinkMessageGroupCount = 0;

    static auto jsonFields()
    {
        using R = BrvUnreadCountResponse;
        // Each key differs from its member: unreadSharedStudiesCount fills
        // unreadBrivelLinkEventCount, and unreadMessageGroupCount fills
        // unreadBrivelLinkMessageGroupCount. Renaming a member leaves the wire format alone;
        // changing a key string does not.
        return std::tuple{BrvJsonField("unreadNotificationsCount", &R::unreadUserNotificationCount),
                          BrvJsonField("unreadSharedStudiesCount", &R::unreadBrivelLinkEventCount),
                          BrvJsonField("unreadMessageGroupCount", &R::unreadBrivelLinkMessageGroupCount)};
    }
    static BrvUnreadCountResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvUnreadCountResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvUnreadCountResponse&) const = default;
};
