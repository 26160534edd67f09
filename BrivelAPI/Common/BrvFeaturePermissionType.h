#pragma once

#include "KorUtils/RawTextEnum.h"

// What a feature permission allows.
class BrvFeaturePermissionType : public RawTextEnum<BrvFeaturePermissionType> {
    Q_GADGET
public:
    enum Value { update, read, create, deletePermission };   // "Delete": the noun added to a C++ keyword
    Q_ENUM(Value)

    constexpr BrvFeaturePermissionType(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const char* rawText(Value value);
};
