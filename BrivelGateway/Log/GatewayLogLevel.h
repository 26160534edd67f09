#pragma once

#include "KorUtils/RawTextEnum.h"

// How severe a transfer-log event is. The raw value is the case name.
class GatewayLogLevel : public RawTextEnum<GatewayLogLevel> {
public:
    enum Value { debug, info, warning, error };

    constexpr GatewayLogLevel(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const QList<GatewayLogLevel>& allCases();
    static const char* rawText(Value value);
};
