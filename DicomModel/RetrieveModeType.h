#pragma once

#include "DicomModel/RawValueEnum.h"

#include <QString>

// The DICOM service by which images are fetched from a remote node.
class RetrieveModeType : public RawValueEnum<RetrieveModeType> {
    Q_GADGET
public:
    enum Value : qint64 { cmove = 0, cget = 1, wado = 2 };
    Q_ENUM(Value)

    constexpr RetrieveModeType(Value value) : RawValueEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(rawValue()); }

    QString title() const;
};
