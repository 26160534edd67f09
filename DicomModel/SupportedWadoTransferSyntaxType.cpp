/*
 * Turns each WADO syntax choice into a display title and into the TransferSyntax it requests. Both
 * switches list the same eleven cases, so a case added to the enumeration needs an arm in each, or
 * it falls through to the empty title and EXS_Unknown.
 */
#include "DicomModel/SupportedWadoTransferSyntaxType.h"

QString SupportedWadoTransferSyntaxType::title() const
{
    switch (value()) {
    case explicitLittleEndian:
        return QStringLiteral("Explicit Little Endian");
    case jpeg2000Lossless:
        return QStringLiteral("JPEG 2000 Lossless");
    case jpeg2000LossyGoodQuality:
        return QStringLiteral("JPEG 2000 Lossy - Good Quality");
    case jpeg2000LossyMediumQuality:
        return QStringLiteral("JPEG 2000 Lossy - Medium Quality");
    case jpeg2000LossyLowQuality:
        return QStringLiteral("JPEG 2000 Lossy - Low Quality");
    case jpegLossless:
        return QStringLiteral("JPEG Lossless");
    case implicitLittleEndian:
        return QStringLiteral("Implicit Little Endian");
    case jpeg2000LSLossless:
        return QStringLiteral("JPEG LS Lossless");
    case jpeg2000LSLossyGoodQuality:
        return QStringLiteral("JPEG LS Lossy - Good Quality");
    case jpeg2000LSLossyMediumQuality:
        return QStringLiteral("JPEG LS Lossy - Medium Quality");
    case jpeg2000LSLossyLowQuality:
        return QStringLiteral("JPEG LS Lossy - Low Quality");
    }
    // Reached only for a raw value outside the eleven cases.
    return {};
}

// Several choices collapse onto one result, so the mapping cannot be reversed:
// jpeg2000LossyMediumQuality (raw 3) and jpeg2000LossyLowQuality (raw 4) both give EXS_JPEG2000
// (raw 27), and the three JPEG-LS lossy grades (14, 15, 16) all give EXS_JPEGLSLossy (25).
TransferSyntax SupportedWadoTransferSyntaxType::toTransferSyntax() const
{
    switch (value()) {
    case explicitLittleEndian:
        return TransferSyntax::EXS_LittleEndianExplicit;
    case jpeg2000Lossless:
        return TransferSyntax::EXS_JPEG2000LosslessOnly;
    // The grade chosen here survives only in the setting itself, not in the syntax sent onward.
    case jpeg2000LossyGoodQuality:
    case jpeg2000LossyMediumQuality:
    case jpeg2000LossyLowQuality:
        return TransferSyntax::EXS_JPEG2000;
    case jpegLossless:
        return TransferSyntax::EXS_JPEGProcess14SV1;   // what the title names
    case implicitLittleEndian:
        return TransferSyntax::EXS_LittleEndianImplicit;
    case jpeg2000LSLossless:
        return TransferSyntax::EXS_JPEGLSLossless;     // a JPEG-LS case, despite the 2000 in its name
    case jpeg2000LSLossyGoodQuality:
    case jpeg2000LSLossyMediumQuality:
    case jpeg2000LSLossyLowQuality:
        return TransferSyntax::EXS_JPEGLSLossy;
    }
    // A raw value naming no case gives EXS_Unknown, raw -1, whose title is "Unknown".
    return TransferSyntax::EXS_Unknown;
}
