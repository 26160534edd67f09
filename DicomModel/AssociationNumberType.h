#pragma once

#include "DicomModel/RawValueEnum.h"

#include <QString>

// How many DICOM associations may run at the same time.
class AssociationNumberType : public RawValueEnum<AssociationNumberType> {
    Q_GADGET
public:
    enum Value : qint64 { one = 1, two = 2, four = 4 };
    Q_ENUM(Value)

    constexpr AssociationNumberType(Value value) : RawValueEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(rawValue()); }

    QString title() const;
};
