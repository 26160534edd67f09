#pragma once

#include "KorUtils/RawTextEnum.h"

// The kind of a push message, its "type".
class WebSocketModelMessageType : public RawTextEnum<WebSocketModelMessageType> {
    Q_GADGET
public:
    enum Value { brivelChatMessage, unreadPatientSharedStudyCount, userNotification, unreadCount, autoDownloadAvailable };
    Q_ENUM(Value)

    constexpr WebSocketModelMessageType(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const char* rawText(Value value);
};
