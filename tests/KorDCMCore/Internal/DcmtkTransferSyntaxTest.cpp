/*
 * Checks the mapping between TransferSyntax and DCMTK's transfer syntax enum in two ways. First,
 * each listed case, converted and handed to DcmXfer, must report the standard UID for that syntax.
 * Second, every case in allCases must come back unchanged after a round trip through
 * toDcmtkTransferSyntax and fromDcmtkTransferSyntax.
 */
#include "KorDCMCore/Internal/DcmtkTransferSyntax.h"

#include <gtest/gtest.h>

TEST(DcmtkTransferSyntaxTest, EveryCaseMapsToTheSyntaxOfTheSameName)
{
    // The standard UIDs pin the mapping to what DCMTK means, not to its enum's numbers.
    const struct {
        TransferSyntax syntax;
        const char* uid;
    } known[] = {
        {TransferSyntax::EXS_LittleEndianImplicit, "1.2.840.10008.1.2"},
        {TransferSyntax::EXS_LittleEndianExplicit, "1.2.840.10008.1.2.1"},
        {TransferSyntax::EXS_DeflatedLittleEndianExplicit, "1.2.840.10008.1.2.1.99"},
        {TransferSyntax::EXS_JPEGProcess1, "1.2.840.10008.1.2.4.50"},
        {TransferSyntax::EXS_JPEGProcess14, "1.2.840.10008.1.2.4.57"},
        {TransferSyntax::EXS_JPEGProcess14SV1, "1.2.840.10008.1.2.4.70"},
        {TransferSyntax::EXS_JPEGLSLossless, "1.2.840.10008.1.2.4.80"},
        {TransferSyntax::EXS_JPEGLSLossy, "1.2.840.10008.1.2.4.81"},
        {TransferSyntax::EXS_JPEG2000LosslessOnly, "1.2.840.10008.1.2.4.90"},
        {TransferSyntax::EXS_JPEG2000, "1.2.840.10008.1.2.4.91"},
        {TransferSyntax::EXS_RLELossless, "1.2.840.10008.1.2.5"},
        {TransferSyntax::EXS_HEVCMain10ProfileLevel5_1, "1.2.840.10008.1.2.4.108"},
    };
    for (const auto& k : known) {
        SCOPED_TRACE(k.syntax.title().toStdString());
        EXPECT_STREQ(DcmXfer(toDcmtkTransferSyntax(k.syntax)).getXferID(), k.uid);
    }
    // The round trip also covers cases missing from the table above, so a case added to
    // TransferSyntax fails here if either direction drops it or confuses it with another.
    for (const TransferSyntax& syntax : TransferSyntax::allCases())
        EXPECT_EQ(fromDcmtkTransferSyntax(toDcmtkTransferSyntax(syntax)), syntax);
}
