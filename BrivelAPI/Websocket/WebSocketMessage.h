#pragma once

#include "BrivelAPI/Websocket/BrvSharedStudyPerDeviceAutoDownloadResponse.h"
#include "BrivelAPI/Websocket/WebSocketModel.h"
#include "BrivelAPI/api/MessagingAPI/BrvMessageListResponse.h"
#include "BrivelAPI/api/NotificationsAPI/BrvUserNotificationResponse.h"
#include "BrivelAPI/api/UserAPI/BrvUnreadCountResponse.h"

#include <QJsonObject>

#include <variant>

using WebSocketChatMessageModel = WebSocketModel<BrvMessageListResponse>;
using WebSocketUnreadPatientSharedStudyCountModel = WebSocketModel<qint64>;
using WebSocketUserNotificationModel = WebSocketModel<BrvUserNotificationResponse>;
using WebSocketUnreadCountModel = WebSocketModel<BrvUnreadCountResponse>;
using WebSocketAutoDownloadModel = WebSocketModel<BrvSharedStudyPerDeviceAutoDownloadResponse>;

// One event of the push channel, read as the model its "type" names. Encoding writes the model
// alone, so the "type" on the wire is the model's own. Pass it to BrvWebSocketManager::receive().
class WebSocketMessage {
public:
    enum class Case { chatMessage, unreadPatientSharedStudyCount, userNotification, unreadCount, autoDownloadAvailable };
    using Model = std::variant<WebSocketChatMessageModel, WebSocketUnreadPatientSharedStudyCountModel,
                               WebSocketUserNotificationModel, WebSocketUnreadCountModel, WebSocketAutoDownloadModel>;

    explicit WebSocketMessage(Model model) : m_model(std::move(model)) {}

    Case kind() const { return static_cast<Case>(m_model.index()); }
    const Model& model() const { return m_model; }

    // Throws JsonDecodingError for a "type" that is missing or none of the five kinds (compared
    // exactly), and for a "value" that is missing, null or not what the kind carries.
    static WebSocketMessage fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

private:
    Model m_model;
};
