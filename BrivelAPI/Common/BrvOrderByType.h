#pragma once

#include "KorUtils/RawTextEnum.h"

// The direction of a list's sort order.
class BrvOrderByType : public RawTextEnum<BrvOrderByType> {
public:
    enum Value { ascending, descending };

    constexpr BrvOrderByType(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const QList<BrvOrderByType>& allCases();
    static const char* rawText(Value value);
};
