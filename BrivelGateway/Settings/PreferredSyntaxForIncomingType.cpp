/*
 * Maps each preferred-syntax case to its display title and to the toolkit's transfer syntax, each
 * by a switch on the named case rather than on its raw value.
 */
#include "BrivelGateway/Settings/PreferredSyntaxForIncomingType.h"

QString PreferredSyntaxForIncomingType::title() const
{
    switch (value()) {
    case explicitLittleEndian:
        return QStringLiteral("Explicit Little Endian");
    case jpeg2000LosslessAndlossy:
        return QStringLiteral("JPEG 2000 Lossless & Lossy");
    case jpegLSLosslessAndlossy:
        return QStringLiteral("JPEG LS Lossless & Lossy");
    case jpegLossless:
        return QStringLiteral("JPEG Lossless");
    case implicitLittleEndianOnly:
        return QStringLiteral("Implicit Little Endian - Only");
    case jpegLSLosslessOnly:
        return QStringLiteral("JPEG LS Lossless - Only");
    case jpeg2000LosslessOnly:
        return QStringLiteral("JPEG 2000 Lossless - Only");
    }
    // Reached only for a raw value outside the enum, which gets an empty title.
    return {};
}

TransferSyntax PreferredSyntaxForIncomingType::transferSyntax() const
{
    // By name: the raw values are an older numbering and do not all match today's DICOM toolkit.
    switch (value()) {
    case explicitLittleEndian:
        return TransferSyntax::EXS_LittleEndianExplicit;
    case jpeg2000LosslessAndlossy:
        return TransferSyntax::EXS_JPEG2000;
    case jpegLSLosslessAndlossy:
        // The lossless-and-lossy JPEG LS case maps to the lossy JPEG LS syntax, while the
        // lossless-only case below maps to the lossless one.
        return TransferSyntax::EXS_JPEGLSLossy;
    case jpegLossless:
        return TransferSyntax::EXS_JPEGProcess14SV1;
    case implicitLittleEndianOnly:
        return TransferSyntax::EXS_LittleEndianImplicit;
    case jpegLSLosslessOnly:
        return TransferSyntax::EXS_JPEGLSLossless;
    case jpeg2000LosslessOnly:
        return TransferSyntax::EXS_JPEG2000LosslessOnly;
    }
    // A raw value outside the enum falls back to explicit little endian, the same syntax as the
    // default case.
    return TransferSyntax::EXS_LittleEndianExplicit;
}
