/*
 * Pins each preferred incoming syntax to its stored number, its displayed title, its JSON form and
 * the DICOM transfer syntax UID it resolves to through DCMTK. allCases must hold exactly these
 * seven cases in declaration order, which is not numeric order. Numbers with no case, and a number
 * given as a JSON string, are rejected: fromRawValue returns none and fromJson throws.
 */
#include "BrivelGateway/Settings/PreferredSyntaxForIncomingType.h"

#include "KorDCMCore/Internal/DcmtkTransferSyntax.h"

#include <gtest/gtest.h>

TEST(PreferredSyntaxForIncomingTypeTest, CasesKeepTheirNumbersTextsAndDicomSyntaxes)
{
    using Syntax = PreferredSyntaxForIncomingType;
    // The stored numbers and announced texts are fixed; the UIDs pin what the DICOM layer is given.
    const struct {
        Syntax syntax;
        qint64 raw;
        const char* title;
        const char* uid;
    } cases[] = {
        {Syntax::explicitLittleEndian, 2, "Explicit Little Endian", "1.2.840.10008.1.2.1"},
        {Syntax::jpeg2000LosslessAndlossy, 27, "JPEG 2000 Lossless & Lossy", "1.2.840.10008.1.2.4.91"},
        {Syntax::jpegLSLosslessAndlossy, 24, "JPEG LS Lossless & Lossy", "1.2.840.10008.1.2.4.81"},
        {Syntax::jpegLossless, 21, "JPEG Lossless", "1.2.840.10008.1.2.4.70"},
        {Syntax::implicitLittleEndianOnly, 0, "Implicit Little Endian - Only", "1.2.840.10008.1.2"},
        {Syntax::jpegLSLosslessOnly, 23, "JPEG LS Lossless - Only", "1.2.840.10008.1.2.4.80"},
        {Syntax::jpeg2000LosslessOnly, 26, "JPEG 2000 Lossless - Only", "1.2.840.10008.1.2.4.90"},
    };
    // The count check makes a newly added case fail here until it is also added to the table.
    ASSERT_EQ(Syntax::allCases().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.title);
        EXPECT_EQ(Syntax::allCases()[qsizetype(i)], c.syntax);   // declaration order
        EXPECT_EQ(c.syntax.rawValue(), c.raw);
        EXPECT_EQ(c.syntax.title(), QString::fromUtf8(c.title));
        // The JSON form is the raw number, not the title.
        EXPECT_EQ(c.syntax.toJson(), QJsonValue(c.raw));
        EXPECT_EQ(Syntax::fromRawValue(c.raw), c.syntax);
        EXPECT_STREQ(DcmXfer(toDcmtkTransferSyntax(c.syntax.transferSyntax())).getXferID(), c.uid);
    }
}

TEST(PreferredSyntaxForIncomingTypeTest, OtherNumbersNameNoCase)
{
    for (const qint64 raw : {-1, 1, 3, 22, 25, 28, 1000}) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(PreferredSyntaxForIncomingType::fromRawValue(raw), std::nullopt);
        EXPECT_ANY_THROW(PreferredSyntaxForIncomingType::fromJson(QJsonValue(raw)));
    }
    // 2 names a case, but as a JSON string it is still refused.
    EXPECT_ANY_THROW(PreferredSyntaxForIncomingType::fromJson(QJsonValue(QStringLiteral("2"))));
}
