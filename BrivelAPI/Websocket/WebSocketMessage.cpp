/*
 * Wraps one push message as a variant of its model types. fromJson picks the model from the "type"
 * field and decodes the whole object with that model, and toJson encodes whichever model is held.
 */
#include "BrivelAPI/Websocket/WebSocketMessage.h"

WebSocketMessage WebSocketMessage::fromJson(const QJsonObject& json)
{
    const auto type = JsonCoding::decode<WebSocketModelMessageType>(json.value(QStringLiteral("type")));
    switch (type.value()) {
    case WebSocketModelMessageType::brivelChatMessage:
        return WebSocketMessage(WebSocketChatMessageModel::fromJson(json));
    case WebSocketModelMessageType::unreadPatientSharedStudyCount:
        return WebSocketMessage(WebSocketUnreadPatientSharedStudyCountModel::fromJson(json));
    case WebSocketModelMessageType::userNotification:
        return WebSocketMessage(WebSocketUserNotificationModel::fromJson(json));
    case WebSocketModelMessageType::unreadCount:
        return WebSocketMessage(WebSocketUnreadCountModel::fromJson(json));
    case WebSocketModelMessageType::autoDownloadAvailable:
        return WebSocketMessage(WebSocketAutoDownloadModel::fromJson(json));
    }
    // This is reached only when the decoded type is outside every case listed in the switch.
    throw JsonDecodingError(QStringLiteral("Unknown push message type."));
}

QJsonObject WebSocketMessage::toJson() const
{
    return std::visit([](const auto& model) { return model.toJson(); }, m_model);
}
