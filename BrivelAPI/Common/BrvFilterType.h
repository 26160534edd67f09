#pragma once

#include "KorUtils/RawTextEnum.h"

// How a list filter compares an entity's field with its value.
class BrvFilterType : public RawTextEnum<BrvFilterType> {
    Q_GADGET
public:
    enum Value { contains, lessThanOrEqul, equal, greaterThan, greaterThanOrEqual, notEqual, lessThan };
    Q_ENUM(Value)

    constexpr BrvFilterType(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const char* rawText(Value value);
};
