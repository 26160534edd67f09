#pragma once

#include "KorUtils/RawTextEnum.h"

// The state of an account; carried as its text.
class BrvUserStatus : public RawTextEnum<BrvUserStatus> {
public:
    enum Value { active, blocked, deleted };

    constexpr BrvUserStatus(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const QList<BrvUserStatus>& allCases();
    static const char* rawText(Value value);
};
