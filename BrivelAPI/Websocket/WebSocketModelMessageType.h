#pragma once

#include "KorUtils/RawTextEnum.h"

// The kind of a push message, its "type".
class WebSocketModelMessageType : public RawTextEnum<WebSocketModelMessageType> {
public:
    enum Value { brivelChatMessage, unreadPatientSharedStudyCount, userNotification, unreadCount, autoDownloadAvailable };

    constexpr WebSocketModelMessageType(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const QList<WebSocketModelMessageType>& allCases();
    static const char* rawText(Value value);
};
