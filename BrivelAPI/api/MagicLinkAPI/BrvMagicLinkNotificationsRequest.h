#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>

// The body that switches the notifications of a user's magic link: {"isEnabled": true|false}.
struct BrvMagicLinkNotificationsRequest {
    bool isEnabled = false;

    static auto jsonFields()
    {
        using R = BrvMagicLinkNotificationsRequest;
        return std::tuple{BrvJsonField("isEnabled", &R::isEnabled)};
    }
    static BrvMagicLinkNotificationsRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvMagicLinkNotificationsRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvMagicLinkNotificationsRequest&) const = default;
};
