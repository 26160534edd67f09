#pragma once

#include "KorUtils/RawTextEnum.h"

// The kind of a user notification.
class UserNotificationType : public RawTextEnum<UserNotificationType> {
public:
    enum Value { brivelLinkNew, brivelLinkDeleted, lowStorage, chatMessageNew };

    constexpr UserNotificationType(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const QList<UserNotificationType>& allCases();
    static const char* rawText(Value value);
};
