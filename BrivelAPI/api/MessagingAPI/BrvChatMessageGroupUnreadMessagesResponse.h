/*
 * Pairs a message group's id with its count of unread messages. BrvJsonRecord decodes and encodes
 * the record through the key list in jsonFields, and the defaulted equality compares both numbers.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>

// The unread messages of one message group.
struct BrvChatMessageGroupUnreadMessagesResponse {
    qint64 id = 0;
    qint64 unreadMessageCount = 0;

    static auto jsonFields()
    {
        using R = BrvChatMessageGroupUnreadMessagesResponse;
        return std::tuple{BrvJsonField("id", &R::id), BrvJsonField("unreadMessageCount", &R::unreadMessageCount)};
    }
    static BrvChatMessageGroupUnreadMessagesResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvChatMessageGroupUnreadMessagesResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvChatMessageGroupUnreadMessagesResponse&) const = default;
};
