#pragma once

#include "KorUtils/RawTextEnum.h"

// What the user did with a terms version; carried as its exact text.
class BrvBrivelCloudTermsAction : public RawTextEnum<BrvBrivelCloudTermsAction> {
    Q_GADGET
public:
    enum Value { accept, decline };
    Q_ENUM(Value)

    constexpr BrvBrivelCloudTermsAction(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const char* rawText(Value value);
};
