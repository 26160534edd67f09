#pragma once

#include "KorUtils/RawTextEnum.h"

// Which shared studies a list holds: sent, received or both.
class BrvNetworkMagicLinkListMode : public RawTextEnum<BrvNetworkMagicLinkListMode> {
public:
    enum Value { sent, received, both };

    constexpr BrvNetworkMagicLinkListMode(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const QList<BrvNetworkMagicLinkListMode>& allCases();
    static const char* rawText(Value value);
};
