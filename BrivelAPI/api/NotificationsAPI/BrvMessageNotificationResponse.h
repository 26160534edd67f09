/*
 * Holds the contents of a new-chat-message notification: the message and the related shared study.
 * BrvUserNotificationInfoResponse::fromJson decodes this record from the same object whose type it
 * has already read, so type is decoded twice.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/Common/UserNotificationType.h"
#include "BrivelAPI/api/MagicLinkAPI/BrvPatientSharedStudyListResponse.h"
#include "BrivelAPI/api/MessagingAPI/BrvMessageListResponse.h"

#include <QJsonObject>

// What a new chat message notification carries: the message and the share it belongs to.
struct BrvMessageNotificationResponse {
    // Encoding writes this member back under the "type" key, which lets a re-encoded notification
    // be chosen again by its type.
    UserNotificationType type = UserNotificationType::chatMessageNew;
    BrvMessageListResponse chatMessage;
    BrvPatientSharedStudyListResponse patientSharedStudy;

    static auto jsonFields()
    {
        using R = BrvMessageNotificationResponse;
        return std::tuple{BrvJsonField("type", &R::type), BrvJsonField("chatMessage", &R::chatMessage),
                          BrvJsonField("patientSharedStudy", &R::patientSharedStudy)};
    }
    static BrvMessageNotificationResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvMessageNotificationResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
};
