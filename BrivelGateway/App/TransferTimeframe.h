#pragma once

#include "KorUtils/RawTextEnum.h"

// The time spans the transfer chart can show, each with its bucket width and default bucket count.
class TransferTimeframe : public RawTextEnum<TransferTimeframe> {
    Q_GADGET
public:
    enum Value { oneHour, fourHours, oneDay, oneWeek, oneMonth };
    Q_ENUM(Value)

    constexpr TransferTimeframe(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    qint64 secondsPerBucket() const;
    int defaultBucketCount() const;

    static const char* rawText(Value value);
};
