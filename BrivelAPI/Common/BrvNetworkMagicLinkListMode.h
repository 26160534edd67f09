#pragma once

#include "KorUtils/RawTextEnum.h"

// Which shared studies a list holds: sent, received or both.
class BrvNetworkMagicLinkListMode : public RawTextEnum<BrvNetworkMagicLinkListMode> {
    Q_GADGET
public:
    enum Value { sent, received, both };
    Q_ENUM(Value)

    constexpr BrvNetworkMagicLinkListMode(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const char* rawText(Value value);
};
