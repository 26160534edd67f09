/*
 * Carries the unread counters returned by BrvMessagingAPI::unreadMessageCount: two totals and a
 * list with one entry per group. BrvJsonRecord decodes the list element by element through the key
 * list in jsonFields. The defaulted equality compares both totals and the list, element by element
 * and in order.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/api/MessagingAPI/BrvChatMessageGroupUnreadMessagesResponse.h"

#include <QJsonObject>
#include <QList>

// The unread counters of the signed-in user's conversations, over all groups and per group.
struct BrvUnreadMessageCountResponse {
    qint64 unreadMessageGroupCount = 0;
    qint64 unreadMessageCount = 0;
    QList<BrvChatMessageGroupUnreadMessagesResponse> chatMessageGroupUnreadMessages;

    static auto jsonFields()
    {
        using R = BrvUnreadMessageCountResponse;
        return std::tuple{BrvJsonField("unreadMessageGroupCount", &R::unreadMessageGroupCount),
                          BrvJsonField("unreadMessageCount", &R::unreadMessageCount),
                          BrvJsonField("chatMessageGroupUnreadMessages", &R::chatMessageGroupUnreadMessages)};
    }
    static BrvUnreadMessageCountResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvUnreadMessageCountResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvUnreadMessageCountResponse&) const = default;
};
