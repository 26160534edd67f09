#pragma once

#include "KorUtils/RawTextEnum.h"

// The state of an account; carried as its text.
class BrvUserStatus : public RawTextEnum<BrvUserStatus> {
    Q_GADGET
public:
    enum Value { active, blocked, deleted };
    Q_ENUM(Value)

    constexpr BrvUserStatus(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const char* rawText(Value value);
};
