#pragma once

#include "KorUtils/RawTextEnum.h"

// What the user did with a terms version; carried as its exact text.
class BrvBrivelCloudTermsAction : public RawTextEnum<BrvBrivelCloudTermsAction> {
public:
    enum Value { accept, decline };

    constexpr BrvBrivelCloudTermsAction(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const QList<BrvBrivelCloudTermsAction>& allCases();
    static const char* rawText(Value value);
};
