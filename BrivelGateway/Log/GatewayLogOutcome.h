#pragma once

#include "KorUtils/RawTextEnum.h"

// How the step of a transfer-log event went.
class GatewayLogOutcome : public RawTextEnum<GatewayLogOutcome> {
public:
    enum Value { started, succeeded, failed, completed, skipped, queued, inProgress };

    constexpr GatewayLogOutcome(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const QList<GatewayLogOutcome>& allCases();
    static const char* rawText(Value value);
};
