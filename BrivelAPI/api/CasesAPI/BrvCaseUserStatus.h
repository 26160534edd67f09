#pragma once

#include "KorUtils/RawTextEnum.h"

// The signed-in user's progress on a teaching case; carried as its text.
class BrvCaseUserStatus : public RawTextEnum<BrvCaseUserStatus> {
    Q_GADGET
public:
    enum Value { notStarted, partiallyCompleted, completed };
    Q_ENUM(Value)

    constexpr BrvCaseUserStatus(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const char* rawText(Value value);
};
