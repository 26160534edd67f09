#pragma once

#include "DicomModel/RawValueEnum.h"
#include "DicomModel/TransferSyntax.h"

#include <QString>

// The transfer syntax the listener prefers for incoming data. The raw values are stored in the
// listener settings and never change; the DICOM layer is given the case through transferSyntax(),
// mapped by name.
class PreferredSyntaxForIncomingType : public RawValueEnum<PreferredSyntaxForIncomingType> {
    Q_GADGET
public:
    enum Value : qint64 {
        explicitLittleEndian = 2,
        jpeg2000LosslessAndlossy = 27,
        jpegLSLosslessAndlossy = 24,
        jpegLossless = 21,
        implicitLittleEndianOnly = 0,
        jpegLSLosslessOnly = 23,
        jpeg2000LosslessOnly = 26,
    };
    Q_ENUM(Value)

    constexpr PreferredSyntaxForIncomingType(Value value) : RawValueEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(rawValue()); }

    // "Explicit Little Endian", "JPEG 2000 Lossless & Lossy", ...: the text the listener announces.
    QString title() const;
    TransferSyntax transferSyntax() const;
};
