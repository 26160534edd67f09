#pragma once

#include "KorUtils/RawTextEnum.h"

// Where a teaching case stands in review; carried as its text.
class BrvCaseReviewStatus : public RawTextEnum<BrvCaseReviewStatus> {
    Q_GADGET
public:
    enum Value { none, waitingForReview, inReview, approved, rejected };
    Q_ENUM(Value)

    constexpr BrvCaseReviewStatus(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const char* rawText(Value value);
};
