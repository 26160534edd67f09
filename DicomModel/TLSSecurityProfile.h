#pragma once

#include "DicomModel/RawValueEnum.h"

// The security profile of a secured DICOM connection: six numbers, 0 to 5, whose meaning belongs
// to the DICOM network layer that is given the number.
class TLSSecurityProfile : public RawValueEnum<TLSSecurityProfile> {
    Q_GADGET
public:
    enum Value : qint64 { profile0 = 0, profile1 = 1, profile2 = 2, profile3 = 3, profile4 = 4, profile5 = 5 };
    Q_ENUM(Value)

    constexpr TLSSecurityProfile(Value value) : RawValueEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(rawValue()); }
};
