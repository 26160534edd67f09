#pragma once

#include "KorUtils/RawTextEnum.h"

// The area of the gateway a transfer-log event comes from. The raw value is the case name.
class GatewayLogCategory : public RawTextEnum<GatewayLogCategory> {
    Q_GADGET
public:
    enum Value { listener, receive, send, uploadQueue, brivelCloud, updater };
    Q_ENUM(Value)

    constexpr GatewayLogCategory(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const char* rawText(Value value);
};
