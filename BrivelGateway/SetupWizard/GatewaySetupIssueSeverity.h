#pragma once

#include "KorUtils/RawTextEnum.h"

// How much a setup issue weighs: an error blocks going on, a warning never does.
class GatewaySetupIssueSeverity : public RawTextEnum<GatewaySetupIssueSeverity> {
    Q_GADGET
public:
    enum Value { error, warning };
    Q_ENUM(Value)

    constexpr GatewaySetupIssueSeverity(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const char* rawText(Value value);
};
