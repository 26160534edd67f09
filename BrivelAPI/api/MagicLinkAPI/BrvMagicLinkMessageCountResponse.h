/*
 * Wraps a single integer so the count reply decodes through BrvJsonRecord like the other reply
 * types.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>

// The reply that counts the unread messages of a user's shares.
struct BrvMagicLinkMessageCountResponse {
    // Zero by default, so a default-built reply reads as nothing unread.
    qint64 unreadMessageCount = 0;

    static auto jsonFields()
    {
        using R = BrvMagicLinkMessageCountResponse;
        return std::tuple{BrvJsonField("unreadMessageCount", &R::unreadMessageCount)};
    }
    static BrvMagicLinkMessageCountResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvMagicLinkMessageCountResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvMagicLinkMessageCountResponse&) const = default;
};
