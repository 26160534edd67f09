#pragma once

#include "KorUtils/RawTextEnum.h"

// The order of the list of shares with their message groups.
class BrvChatMessageGroupSorting : public RawTextEnum<BrvChatMessageGroupSorting> {
public:
    enum Value { time, unread };

    constexpr BrvChatMessageGroupSorting(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const QList<BrvChatMessageGroupSorting>& allCases();
    static const char* rawText(Value value);
};
