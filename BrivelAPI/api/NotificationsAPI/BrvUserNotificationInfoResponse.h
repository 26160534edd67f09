#pragma once

#include "BrivelAPI/api/NotificationsAPI/BrvBrivelLinkNotificationResponse.h"
#include "BrivelAPI/api/NotificationsAPI/BrvMessageNotificationResponse.h"
#include "BrivelAPI/api/NotificationsAPI/BrvStorageLimitNotificationResponse.h"

#include <QJsonObject>

#include <variant>

// The kind-specific contents of a user notification, chosen by the object's own "type", which stands
// beside the contents' other members and which the contents keep as their own type. Encoding writes
// the contents alone, so the "type" on the wire is theirs, whatever the case.
class BrvUserNotificationInfoResponse {
public:
    enum class Case { message, storage, brivelEventNew, brivelEventDeleted };   // the index of the payload
    using Payload = std::variant<BrvMessageNotificationResponse, BrvStorageLimitNotificationResponse,
                                 BrvBrivelLinkNotificationResponse, BrvBrivelLinkNotificationResponse>;

    static BrvUserNotificationInfoResponse message(BrvMessageNotificationResponse payload);
    static BrvUserNotificationInfoResponse storage(BrvStorageLimitNotificationResponse payload);
    static BrvUserNotificationInfoResponse brivelEventNew(BrvBrivelLinkNotificationResponse payload);
    static BrvUserNotificationInfoResponse brivelEventDeleted(BrvBrivelLinkNotificationResponse payload);

    Case kind() const { return static_cast<Case>(m_payload.index()); }
    const Payload& payload() const { return m_payload; }

    // Throws JsonDecodingError for a "type" that is missing or none of the four kinds (compared
    // exactly), and for contents that do not decode.
    static BrvUserNotificationInfoResponse fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

private:
    explicit BrvUserNotificationInfoResponse(Payload payload) : m_payload(std::move(payload)) {}

    Payload m_payload;
};
