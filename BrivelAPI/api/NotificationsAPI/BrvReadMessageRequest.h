/*
 * Wraps the single flag that BrvNotificationsAPI::read sends as its request body, under the key
 * given in jsonFields.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>

// The body that marks one notification read: {"read": true}.
struct BrvReadMessageRequest {
    // Defaults to false; read builds the request with true explicitly.
    bool read = false;

    static auto jsonFields()
    {
        using R = BrvReadMessageRequest;
        return std::tuple{BrvJsonField("read", &R::read)};
    }
    static BrvReadMessageRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvReadMessageRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvReadMessageRequest&) const = default;
};
