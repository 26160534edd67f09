/*
 * Tests incomingTransferSyntaxes, which builds the list of transfer syntaxes accepted for incoming
 * data from a preferred one. For most preferences the list starts with that syntax. When the
 * preference is unknown or implicit big endian, explicit little endian comes first instead. The
 * list never names a syntax twice and always includes the uncompressed little endian syntaxes and
 * several lossless compressed ones. Implicit little endian as the preference yields a list of that
 * syntax alone.
 */
#include "KorDCMNetwork/Internal/IncomingTransferSyntaxes.h"

#include <gtest/gtest.h>

#include <QSet>

TEST(IncomingTransferSyntaxesTest, PreferredSyntaxLeadsAndTheUsualOnesFollowOnce)
{
    const struct {
        const char* name;
        TransferSyntax preferred;
        TransferSyntax first;
    } cases[] = {
        {"explicit little endian", TransferSyntax::EXS_LittleEndianExplicit, TransferSyntax::EXS_LittleEndianExplicit},
        {"JPEG-LS lossless", TransferSyntax::EXS_JPEGLSLossless, TransferSyntax::EXS_JPEGLSLossless},
        {"JPEG-LS lossy", TransferSyntax::EXS_JPEGLSLossy, TransferSyntax::EXS_JPEGLSLossy},
        {"JPEG lossless", TransferSyntax::EXS_JPEGProcess14SV1, TransferSyntax::EXS_JPEGProcess14SV1},
        {"JPEG 2000", TransferSyntax::EXS_JPEG2000, TransferSyntax::EXS_JPEG2000},
        {"unknown is no preference", TransferSyntax::EXS_Unknown, TransferSyntax::EXS_LittleEndianExplicit},
        {"implicit big endian is no preference", TransferSyntax::EXS_BigEndianImplicit,
         TransferSyntax::EXS_LittleEndianExplicit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<TransferSyntax> syntaxes = incomingTransferSyntaxes(c.preferred);
        ASSERT_FALSE(syntaxes.isEmpty());
        // Syntaxes are compared by rawValue, both here and in the set below.
        EXPECT_EQ(syntaxes.first().rawValue(), c.first.rawValue());
        // Raw values seen so far; finding a value already in the set means the list names that
        // syntax twice.
        QSet<qint64> seen;
        for (const TransferSyntax& syntax : syntaxes) {
            EXPECT_FALSE(seen.contains(syntax.rawValue())) << syntax.title().toStdString();
            seen.insert(syntax.rawValue());
        }
        // Every sender can fall back to the uncompressed syntaxes, and compressed data is taken as it is.
        for (const TransferSyntax expected : {TransferSyntax::EXS_LittleEndianExplicit, TransferSyntax::EXS_LittleEndianImplicit,
                                              TransferSyntax::EXS_JPEGLSLossless, TransferSyntax::EXS_JPEGProcess14SV1,
                                              TransferSyntax::EXS_JPEG2000LosslessOnly, TransferSyntax::EXS_RLELossless})
            EXPECT_TRUE(seen.contains(expected.rawValue())) << expected.title().toStdString();
        // Neither the unknown nor the implicit big endian syntax may be offered, even when it was
        // the preference.
        EXPECT_FALSE(seen.contains(TransferSyntax::EXS_Unknown));
        EXPECT_FALSE(seen.contains(TransferSyntax::EXS_BigEndianImplicit));
    }
}

TEST(IncomingTransferSyntaxesTest, ImplicitLittleEndianAsPreferenceIsTheOnlyOne)
{
    // Unlike the other preferences, this one narrows the list instead of leading it.
    const QList<TransferSyntax> syntaxes = incomingTransferSyntaxes(TransferSyntax::EXS_LittleEndianImplicit);
    ASSERT_EQ(syntaxes.size(), 1);
    EXPECT_EQ(syntaxes.first().rawValue(), TransferSyntax(TransferSyntax::EXS_LittleEndianImplicit).rawValue());
}
