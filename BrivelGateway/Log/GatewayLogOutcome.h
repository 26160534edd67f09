#pragma once

#include "KorUtils/RawTextEnum.h"

// How the step of a transfer-log event went.
class GatewayLogOutcome : public RawTextEnum<GatewayLogOutcome> {
    Q_GADGET
public:
    enum Value { started, succeeded, failed, completed, skipped, queued, inProgress };
    Q_ENUM(Value)

    constexpr GatewayLogOutcome(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const char* rawText(Value value);
};
