#pragma once

#include "DicomModel/RawValueEnum.h"

#include <QString>

// How many DICOM associations may run at the same time.
class AssociationNumberType : public RawValueEnum<AssociationNumberType> {
public:
    enum Value : qint64 { one = 1, two = 2, four = 4 };

    constexpr AssociationNumberType(Value value) : RawValueEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(rawValue()); }

    QString title() const;
    static const QList<AssociationNumberType>& allCases();
};
