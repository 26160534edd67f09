#pragma once

#include "KorUtils/RawTextEnum.h"

// How long synced local files are kept: for ever, or a number of days or months.
class GatewayAutoDeleteMode : public RawTextEnum<GatewayAutoDeleteMode> {
    Q_GADGET
public:
    enum Value { never, days, months };
    Q_ENUM(Value)

    constexpr GatewayAutoDeleteMode(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const char* rawText(Value value);
};
