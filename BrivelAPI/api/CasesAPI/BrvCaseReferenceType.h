#pragma once

#include "KorUtils/RawTextEnum.h"

// The kind of work a teaching case cites; carried as its text.
class BrvCaseReferenceType : public RawTextEnum<BrvCaseReferenceType> {
    Q_GADGET
public:
    enum Value { book, journal, website };
    Q_ENUM(Value)

    constexpr BrvCaseReferenceType(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const char* rawText(Value value);
};
