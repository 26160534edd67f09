#pragma once

#include "KorUtils/RawTextEnum.h"

// The direction of a list's sort order.
class BrvOrderByType : public RawTextEnum<BrvOrderByType> {
    Q_GADGET
public:
    enum Value { ascending, descending };
    Q_ENUM(Value)

    constexpr BrvOrderByType(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const char* rawText(Value value);
};
