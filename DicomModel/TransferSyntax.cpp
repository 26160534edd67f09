/*
 * Gives each of the 43 transfer syntax cases a human-readable title. EXS_Unknown has a title of
 * its own, "Unknown", while a raw value that names no case gets an empty string, so a caller can
 * tell an unknown syntax apart from an invalid value.
 */
#include "DicomModel/TransferSyntax.h"

QString TransferSyntax::title() const
{
    switch (value()) {
    // The -1 case, returned when a WADO choice maps to nothing.
    case EXS_Unknown:
        return QStringLiteral("Unknown");
    case EXS_LittleEndianImplicit:
        // Target of SupportedWadoTransferSyntaxType::implicitLittleEndian.
        return QStringLiteral("Implicit VR Little Endian");
    case EXS_BigEndianImplicit:
        return QStringLiteral("Implicit VR Big Endian");
    case EXS_LittleEndianExplicit:
        // Target of SupportedWadoTransferSyntaxType::explicitLittleEndian, the default WADO
        // choice.
        return QStringLiteral("Explicit VR Little Endian");
    case EXS_BigEndianExplicit:
        return QStringLiteral("Explicit VR Big Endian");
    case EXS_JPEGProcess1:
        return QStringLiteral("JPEG Baseline (lossy)");
    // From here the lossy JPEG processes come in pairs one raw value apart, e.g.
    // EXS_JPEGProcess2_4 (5) and EXS_JPEGProcess3_5 (6); the titles within a pair differ only by
    // arithmetic coding.
    case EXS_JPEGProcess2_4:
        return QStringLiteral("JPEG Extended Sequential (lossy, 8/12 bit)");
    case EXS_JPEGProcess3_5:
        return QStringLiteral("JPEG Extended Sequential (lossy, 8/12 bit), arithmetic coding");
    case EXS_JPEGProcess6_8:
        return QStringLiteral("JPEG Spectral Selection, Non-Hierarchical (lossy, 8/12 bit)");
    case EXS_JPEGProcess7_9:
        return QStringLiteral("JPEG Spectral Selection, Non-Hierarchical (lossy, 8/12 bit), arithmetic coding");
    case EXS_JPEGProcess10_12:
        return QStringLiteral("JPEG Full Progression, Non-Hierarchical (lossy, 8/12 bit)");
    case EXS_JPEGProcess11_13:
        return QStringLiteral("JPEG Full Progression, Non-Hierarchical (lossy, 8/12 bit), arithmetic coding");
    case EXS_JPEGProcess14:
        return QStringLiteral("JPEG Lossless with any selection value");
    case EXS_JPEGProcess15:
        return QStringLiteral("JPEG Lossless with any selection value, arithmetic coding");
    case EXS_JPEGProcess16_18:
        return QStringLiteral("JPEG Extended Sequential, Hierarchical (lossy, 8/12 bit)");
    case EXS_JPEGProcess17_19:
        return QStringLiteral("JPEG Extended Sequential, Hierarchical (lossy, 8/12 bit), arithmetic coding");
    case EXS_JPEGProcess20_22:
        return QStringLiteral("JPEG Spectral Selection, Hierarchical (lossy, 8/12 bit)");
    case EXS_JPEGProcess21_23:
        return QStringLiteral("JPEG Spectral Selection, Hierarchical (lossy, 8/12 bit), arithmetic coding");
    case EXS_JPEGProcess24_26:
        return QStringLiteral("JPEG Full Progression, Hierarchical (lossy, 8/12 bit)");
    case EXS_JPEGProcess25_27:
        return QStringLiteral("JPEG Full Progression, Hierarchical (lossy, 8/12 bit), arithmetic coding");
    case EXS_JPEGProcess28:
        return QStringLiteral("JPEG Lossless, Hierarchical");
    case EXS_JPEGProcess29:
        return QStringLiteral("JPEG Lossless, Hierarchical, arithmetic coding");
    // The syntax that the WADO jpegLossless choice requests; its title names selection value 1 so
    // that it can be told apart from EXS_JPEGProcess14 above.
    case EXS_JPEGProcess14SV1:
        return QStringLiteral("JPEG Lossless, Selection Value 1");
    case EXS_RLELossless:
        return QStringLiteral("Run Length Encoding (lossless)");
    case EXS_DeflatedLittleEndianExplicit:
        return QStringLiteral("Deflated Explicit VR Little Endian");
    case EXS_JPEGLSLossless:
        return QStringLiteral("JPEG-LS (lossless)");
    // All three JPEG-LS lossy grades of the WADO choice land here, which is why the title covers
    // both lossless and near-lossless coding rather than naming one grade.
    case EXS_JPEGLSLossy:
        return QStringLiteral("JPEG-LS (lossless or near-lossless mode)");
    // Target of the WADO jpeg2000Lossless choice.
    case EXS_JPEG2000LosslessOnly:
        return QStringLiteral("JPEG 2000 (lossless)");
    // Target of all three JPEG 2000 lossy grades, so its title covers both modes.
    case EXS_JPEG2000:
        return QStringLiteral("JPEG 2000 (lossless or lossy)");
    // The two multi-component cases follow the same lossless-only and lossless-or-lossy split as
    // the two just above.
    case EXS_JPEG2000MulticomponentLosslessOnly:
        return QStringLiteral("JPEG 2000 part 2 multi-component extensions (lossless)");
    case EXS_JPEG2000Multicomponent:
        return QStringLiteral("JPEG 2000 part 2 multi-component extensions (lossless or lossy)");
    case EXS_JPIPReferenced:
        return QStringLiteral("JPIP Referenced");
    case EXS_JPIPReferencedDeflate:
        return QStringLiteral("JPIP Referenced Deflate");
    // The video syntaxes, raw values 32 to 40; none of the WADO choices maps to them.
    case EXS_MPEG2MainProfileAtMainLevel:
        return QStringLiteral("MPEG2 Main Profile at Main Level");
    case EXS_MPEG2MainProfileAtHighLevel:
        return QStringLiteral("MPEG2 Main Profile at High Level");
    case EXS_MPEG4HighProfileLevel4_1:
        return QStringLiteral("MPEG4 High Profile / Level 4.1");
    case EXS_MPEG4BDcompatibleHighProfileLevel4_1:
        return QStringLiteral("MPEG4 BD-compatible High Profile / Level 4.1");
    case EXS_MPEG4HighProfileLevel4_2_For2DVideo:
        return QStringLiteral("MPEG4 High Profile / Level 4.2 For 2D Video");
    case EXS_MPEG4HighProfileLevel4_2_For3DVideo:
        return QStringLiteral("MPEG4 High Profile / Level 4.2 For 3D Video");
    case EXS_MPEG4StereoHighProfileLevel4_2:
        return QStringLiteral("MPEG4 Stereo High Profile / Level 4.2");
    case EXS_HEVCMainProfileLevel5_1:
        return QStringLiteral("HEVC/H.265 Main Profile / Level 5.1");
    case EXS_HEVCMain10ProfileLevel5_1:
        return QStringLiteral("HEVC/H.265 Main 10 Profile / Level 5.1");
    // The last case, raw 41.
    case EXS_PrivateGE_LEI_WithBigEndianPixelData:
        return QStringLiteral("Private GE Little Endian Implicit with big endian pixel data");
    }
    // Reached only for a raw value outside -1 to 41.
    return {};
}
