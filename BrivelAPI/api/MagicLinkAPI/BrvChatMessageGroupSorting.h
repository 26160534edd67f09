#pragma once

#include "KorUtils/RawTextEnum.h"

// The order of the list of shares with their message groups.
class BrvChatMessageGroupSorting : public RawTextEnum<BrvChatMessageGroupSorting> {
    Q_GADGET
public:
    enum Value { time, unread };
    Q_ENUM(Value)

    constexpr BrvChatMessageGroupSorting(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const char* rawText(Value value);
};
