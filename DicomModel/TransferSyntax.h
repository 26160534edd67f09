#pragma once

#include "DicomModel/RawValueEnum.h"

#include <QString>

// A DICOM transfer syntax. Case names and raw values follow DCMTK's E_TransferSyntax as of 3.6.7;
// code that talks to DCMTK maps the cases by name, never by number.
class TransferSyntax : public RawValueEnum<TransferSyntax> {
    Q_GADGET
public:
    enum Value : qint64 {
        // The only negative raw value; it is what
        // SupportedWadoTransferSyntaxType::toTransferSyntax returns when nothing matches, and
        // fromJson accepts -1 as this case.
        EXS_Unknown = -1,
        EXS_LittleEndianImplicit = 0,
        EXS_BigEndianImplicit = 1,
        EXS_LittleEndianExplicit = 2,
        EXS_BigEndianExplicit = 3,
        EXS_JPEGProcess1 = 4,
        EXS_JPEGProcess2_4 = 5,
        EXS_JPEGProcess3_5 = 6,
        EXS_JPEGProcess6_8 = 7,
        EXS_JPEGProcess7_9 = 8,
        EXS_JPEGProcess10_12 = 9,
        EXS_JPEGProcess11_13 = 10,
        EXS_JPEGProcess14 = 11,
        EXS_JPEGProcess15 = 12,
        EXS_JPEGProcess16_18 = 13,
        EXS_JPEGProcess17_19 = 14,
        EXS_JPEGProcess20_22 = 15,
        EXS_JPEGProcess21_23 = 16,
        EXS_JPEGProcess24_26 = 17,
        EXS_JPEGProcess25_27 = 18,
        EXS_JPEGProcess28 = 19,
        EXS_JPEGProcess29 = 20,
        // The target of SupportedWadoTransferSyntaxType::jpegLossless, distinct from
        // EXS_JPEGProcess14 (raw 11), which allows any selection value.
        EXS_JPEGProcess14SV1 = 21,
        EXS_RLELossless = 22,
        EXS_DeflatedLittleEndianExplicit = 23,
        EXS_JPEGLSLossless = 24,
        EXS_JPEGLSLossy = 25,
        EXS_JPEG2000LosslessOnly = 26,
        EXS_JPEG2000 = 27,
        EXS_JPEG2000MulticomponentLosslessOnly = 28,
        EXS_JPEG2000Multicomponent = 29,
        EXS_JPIPReferenced = 30,
        EXS_JPIPReferencedDeflate = 31,
        EXS_MPEG2MainProfileAtMainLevel = 32,
        EXS_MPEG2MainProfileAtHighLevel = 33,
        EXS_MPEG4HighProfileLevel4_1 = 34,
        EXS_MPEG4BDcompatibleHighProfileLevel4_1 = 35,
        EXS_MPEG4HighProfileLevel4_2_For2DVideo = 36,
        EXS_MPEG4HighProfileLevel4_2_For3DVideo = 37,
        EXS_MPEG4StereoHighProfileLevel4_2 = 38,
        EXS_HEVCMainProfileLevel5_1 = 39,
        EXS_HEVCMain10ProfileLevel5_1 = 40,
        EXS_PrivateGE_LEI_WithBigEndianPixelData = 41,
    };
    Q_ENUM(Value)

    constexpr TransferSyntax(Value value) : RawValueEnum(value) {}   // NOLINT: implicit like a case
    // The cast does not check the raw value; title() gives an empty string for one that names no
    // case.
    constexpr Value value() const { return static_cast<Value>(rawValue()); }

    QString title() const;
};
