#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/Websocket/WebSocketModelMessageType.h"

#include <QJsonObject>

// One push message of one kind: {"type": ..., "value": ...}, both required, other members ignored.
// The model keeps the "type" it read without checking that it suits the value.
template <typename Value>
struct WebSocketModel {
    WebSocketModelMessageType type = WebSocketModelMessageType::brivelChatMessage;
    Value value{};

    static auto jsonFields()
    {
        using R = WebSocketModel;
        return std::tuple{BrvJsonField("type", &R::type), BrvJsonField("value", &R::value)};
    }
    static WebSocketModel fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<WebSocketModel>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
};
