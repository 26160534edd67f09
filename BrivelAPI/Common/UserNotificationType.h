#pragma once

#include "KorUtils/RawTextEnum.h"

// The kind of a user notification.
class UserNotificationType : public RawTextEnum<UserNotificationType> {
    Q_GADGET
public:
    enum Value { brivelLinkNew, brivelLinkDeleted, lowStorage, chatMessageNew };
    Q_ENUM(Value)

    constexpr UserNotificationType(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const char* rawText(Value value);
};
