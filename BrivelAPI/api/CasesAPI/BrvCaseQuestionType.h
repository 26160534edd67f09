#pragma once

#include "KorUtils/RawTextEnum.h"

// The kind of a question of a teaching case; carried as its text.
class BrvCaseQuestionType : public RawTextEnum<BrvCaseQuestionType> {
    Q_GADGET
public:
    enum Value { trueFalse, multipleChoice };
    Q_ENUM(Value)

    constexpr BrvCaseQuestionType(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const char* rawText(Value value);
};
