#pragma once

#include "DicomModel/RawValueEnum.h"

#include <QList>

// Why a file was not accepted as DICOM. Stored by callers as the bare raw value (a JSON number),
// so a case keeps its number for good, whatever the declaration order.
class DicomFileValidationCode : public RawValueEnum<DicomFileValidationCode> {
    Q_GADGET
public:
    enum Value : qint64 {
        fileNotFound = 1,      // nothing at the path
        fileNotReadable = 2,   // a folder, no permission, or an I/O error
        emptyFile = 3,
        notDicom = 4,          // no DICOM structure at all
        truncated = 5,         // began as DICOM but ends early
        missingIdentity = 6,   // neither a meta header nor SOP Class and Instance UIDs
    };
    Q_ENUM(Value)

    constexpr DicomFileValidationCode(Value value) : RawValueEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(rawValue()); }
};
