#pragma once

#include "KorUtils/RawTextEnum.h"

// How much a setup issue weighs: an error blocks going on, a warning never does.
class GatewaySetupIssueSeverity : public RawTextEnum<GatewaySetupIssueSeverity> {
public:
    enum Value { error, warning };

    constexpr GatewaySetupIssueSeverity(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const QList<GatewaySetupIssueSeverity>& allCases();
    static const char* rawText(Value value);
};
