/*
 * Builds the ordered list of transfer syntaxes accepted for stored objects: a preferred syntax
 * first, then two fixed groups, uncompressed before encapsulated, with duplicates skipped.
 * Verification contexts get only the uncompressed group.
 */
#include "KorDCMNetwork/Internal/IncomingTransferSyntaxes.h"

namespace {

const QList<TransferSyntax>& uncompressed()
{
    // Order matters: explicit little endian comes before implicit, so it is chosen when the peer
    // offers both.
    static const QList<TransferSyntax> syntaxes = {
        TransferSyntax::EXS_LittleEndianExplicit,
        TransferSyntax::EXS_LittleEndianImplicit,
        TransferSyntax::EXS_BigEndianExplicit,
    };
    return syntaxes;
}

// Encapsulated syntaxes a modality may send as they are; the image is stored without re-encoding.
const QList<TransferSyntax>& encapsulated()
{
    static const QList<TransferSyntax> syntaxes = {
        TransferSyntax::EXS_JPEGLSLossless,
        TransferSyntax::EXS_JPEGProcess14SV1,
        TransferSyntax::EXS_JPEGProcess14,
        TransferSyntax::EXS_JPEG2000LosslessOnly,
        TransferSyntax::EXS_RLELossless,
        TransferSyntax::EXS_DeflatedLittleEndianExplicit,
        TransferSyntax::EXS_JPEGLSLossy,
        TransferSyntax::EXS_JPEG2000,
        TransferSyntax::EXS_JPEGProcess1,
        TransferSyntax::EXS_JPEGProcess2_4,
        TransferSyntax::EXS_JPEG2000MulticomponentLosslessOnly,
        TransferSyntax::EXS_JPEG2000Multicomponent,
        TransferSyntax::EXS_MPEG2MainProfileAtMainLevel,
        TransferSyntax::EXS_MPEG2MainProfileAtHighLevel,
        TransferSyntax::EXS_MPEG4HighProfileLevel4_1,
        TransferSyntax::EXS_MPEG4BDcompatibleHighProfileLevel4_1,
        TransferSyntax::EXS_MPEG4HighProfileLevel4_2_For2DVideo,
        TransferSyntax::EXS_MPEG4HighProfileLevel4_2_For3DVideo,
        TransferSyntax::EXS_MPEG4StereoHighProfileLevel4_2,
        TransferSyntax::EXS_HEVCMainProfileLevel5_1,
        TransferSyntax::EXS_HEVCMain10ProfileLevel5_1,
    };
    return syntaxes;
}

bool negotiable(TransferSyntax syntax)
{
    return syntax != TransferSyntax::EXS_Unknown && syntax != TransferSyntax::EXS_BigEndianImplicit;
}

} // namespace

QList<TransferSyntax> incomingTransferSyntaxes(TransferSyntax preferred)
{
    // Returns at once: this preference excludes every other syntax, both fixed groups included.
    if (preferred == TransferSyntax::EXS_LittleEndianImplicit)
        return {TransferSyntax::EXS_LittleEndianImplicit};

    QList<TransferSyntax> syntaxes;
    // Unknown or implicit big endian adds no lead entry, so the list then starts with explicit
    // little endian.
    if (negotiable(preferred))
        syntaxes << preferred;
    // Example: a preferred JPEG-LS lossless comes first, then the three uncompressed syntaxes,
    // then the encapsulated group without its second copy of JPEG-LS lossless.
    for (const QList<TransferSyntax>* group : {&uncompressed(), &encapsulated()}) {
        for (const TransferSyntax& syntax : *group) {
            if (!syntaxes.contains(syntax))
                syntaxes << syntax;
        }
    }
    return syntaxes;
}

QList<TransferSyntax> verificationTransferSyntaxes()
{
    return uncompressed();
}
