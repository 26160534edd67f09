#pragma once

#include "DicomModel/RawValueEnum.h"
#include "DicomModel/TransferSyntax.h"

#include <QString>

// The transfer syntaxes a node's WADO settings may ask for. The raw values are a numbering of their
// own, unrelated to TransferSyntax's.
class SupportedWadoTransferSyntaxType : public RawValueEnum<SupportedWadoTransferSyntaxType> {
    Q_GADGET
public:
    enum Value : qint64 {
        explicitLittleEndian = 0,
        jpeg2000Lossless = 1,
        jpeg2000LossyGoodQuality = 2,
        jpeg2000LossyMediumQuality = 3,
        jpeg2000LossyLowQuality = 4,
        jpegLossless = 5,
        implicitLittleEndian = 9,
        jpeg2000LSLossless = 13,
        jpeg2000LSLossyGoodQuality = 14,
        jpeg2000LSLossyMediumQuality = 15,
        jpeg2000LSLossyLowQuality = 16,
    };
    Q_ENUM(Value)

    constexpr SupportedWadoTransferSyntaxType(Value value) : RawValueEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(rawValue()); }

    QString title() const;
    // The lossy grades of one family share one transfer syntax: the grade is not part of it.
    TransferSyntax toTransferSyntax() const;
};
