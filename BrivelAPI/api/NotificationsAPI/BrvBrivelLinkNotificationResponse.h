/*
 * Holds the contents of a link-share notification: its type and the shared study, both mapped to
 * JSON keys through jsonFields. BrvUserNotificationInfoResponse uses this one record for both the
 * created and the deleted case, so on the wire only type tells the two apart.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/Common/UserNotificationType.h"
#include "BrivelAPI/api/MagicLinkAPI/BrvPatientSharedStudyListResponse.h"

#include <QJsonObject>

// What a notification of a link share made or deleted carries: that shared study.
struct BrvBrivelLinkNotificationResponse {
    UserNotificationType type = UserNotificationType::brivelLinkNew;
    BrvPatientSharedStudyListResponse patientSharedStudy;

    static auto jsonFields()
    {
        using R = BrvBrivelLinkNotificationResponse;
        return std::tuple{BrvJsonField("type", &R::type), BrvJsonField("patientSharedStudy", &R::patientSharedStudy)};
    }
    static BrvBrivelLinkNotificationResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvBrivelLinkNotificationResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
};
