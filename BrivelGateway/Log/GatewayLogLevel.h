#pragma once

#include "KorUtils/RawTextEnum.h"

// How severe a transfer-log event is. The raw value is the case name.
class GatewayLogLevel : public RawTextEnum<GatewayLogLevel> {
    Q_GADGET
public:
    enum Value { debug, info, warning, error };
    Q_ENUM(Value)

    constexpr GatewayLogLevel(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const char* rawText(Value value);
};
