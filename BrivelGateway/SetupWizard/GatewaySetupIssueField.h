#pragma once

#include "KorUtils/RawTextEnum.h"

// The part of the setup draft a setup issue points at.
class GatewaySetupIssueField : public RawTextEnum<GatewaySetupIssueField> {
    Q_GADGET
public:
    enum Value { aeTitle, port, destinationFolder, autoDeleteValue, account, summary };
    Q_ENUM(Value)

    constexpr GatewaySetupIssueField(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const char* rawText(Value value);
};
