#pragma once

#include "BrivelAPI/Common/BrvListResponse.h"
#include "BrivelAPI/Common/BrvSearchFilterRequest.h"
#include "BrivelAPI/api/NotificationsAPI/BrvUserNotificationResponse.h"
#include "BrivelAPI/api/UserAPI/BrvUnreadCountResponse.h"

#include <QCoro/QCoroTask>

// The signed-in user's notifications, so that callers can hold another implementation in its place.
class BrvNotificationsAPIProtocol {
public:
    virtual ~BrvNotificationsAPIProtocol() = default;

    virtual QCoro::Task<BrvListResponse<BrvUserNotificationResponse>> list(BrvSearchFilterRequest request) = 0;
    virtual QCoro::Task<BrvUserNotificationResponse> read(qint64 id) = 0;
    virtual QCoro::Task<BrvUnreadCountResponse> markAllRead() = 0;
};
