#pragma once

#include "KorUtils/RawTextEnum.h"

// A part of the product whose use the service grants per user; carried as its text, spaces and
// capitals included.
class BrvFeatureType : public RawTextEnum<BrvFeatureType> {
    Q_GADGET
public:
    enum Value {
        admin,
        cases,
        profile,
        rolesAndPermissions,
        users,
        notifications,
        reviewCases,
        assignCases,
        brivelCloud,
        bugReports,
    };
    Q_ENUM(Value)

    constexpr BrvFeatureType(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const char* rawText(Value value);
};
