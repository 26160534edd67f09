#pragma once

#include "BrivelAPI/api/NotificationsAPI/BrvNotificationsAPIProtocol.h"

#include <QString>
#include <QUrl>

// The signed-in user's notifications under <base>/api/usernotifications; failures are those of every
// JSON endpoint (AsyncHandler). One notification that does not decode fails a whole list.
class BrvNotificationsAPI : public BrvNotificationsAPIProtocol {
public:
    BrvNotificationsAPI();

    QCoro::Task<BrvListResponse<BrvUserNotificationResponse>> list(BrvSearchFilterRequest request) override;
    // Marks one notification read and returns it.
    QCoro::Task<BrvUserNotificationResponse> read(qint64 id) override;
    // Marks every notification read and returns the unread counters.
    QCoro::Task<BrvUnreadCountResponse> markAllRead() override;

private:
    QUrl url(const QStringList& segments = {}) const;

    const QString m_apiPath;
};
