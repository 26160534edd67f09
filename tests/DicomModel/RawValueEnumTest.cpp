/*
 * Checks five raw-value enumerations as closed sets. Each must list its cases in order, have an id
 * equal to its raw value, and round trip through fromRawValue and through fromJson, with JSON as a
 * bare number. Numbers naming no case, numbers beyond 64 bits and non-integers must be rejected
 * with the expected error kind. The file also checks display titles and how WADO syntaxes map to
 * transfer syntaxes.
 */
#include "DicomModel/AssociationNumberType.h"
#include "DicomModel/RetrieveModeType.h"
#include "DicomModel/SupportedWadoTransferSyntaxType.h"
#include "DicomModel/TLSSecurityProfile.h"
#include "DicomModel/TransferSyntax.h"

#include <QJsonValue>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Collects raw values in allCases order, so the comparison with the expected list also checks the
// order.
template <typename E>
QList<qint64> rawValues()
{
    QList<qint64> values;
    for (const E& c : E::allCases())
        values << c.rawValue();
    return values;
}

template <typename E>
void expectClosedSet(const QList<qint64>& expectedRawValues, const QList<qint64>& outsiders)
{
    EXPECT_EQ(rawValues<E>(), expectedRawValues);
    for (const E& c : E::allCases()) {
        EXPECT_EQ(c.id(), c.rawValue());
        EXPECT_EQ(E::fromRawValue(c.rawValue()), c);
        EXPECT_EQ(E::fromJson(c.toJson()), c);
        EXPECT_EQ(c.toJson(), QJsonValue(c.rawValue()));
    }
    // Outsiders give no case from fromRawValue, and fromJson raises dataCorrupted for them, not a
    // type error.
    for (qint64 outsider : outsiders) {
        SCOPED_TRACE(outsider);
        EXPECT_EQ(E::fromRawValue(outsider), std::nullopt);
        try {
            E::fromJson(QJsonValue(outsider));
            ADD_FAILURE() << "decoded a number that names no case";
        } catch (const DicomModelDecodingError& error) {
            EXPECT_EQ(error.kind(), DicomModelDecodingError::Kind::dataCorrupted);
        }
    }
    // Past the 64-bit range: no case, not case 0.
    for (const double outsider : {1e19, 9223372036854775808.0, 1e300, -1e300}) {
        SCOPED_TRACE(outsider);
        try {
            E::fromJson(QJsonValue(outsider));
            ADD_FAILURE() << "decoded a number past the 64-bit range";
        } catch (const DicomModelDecodingError& error) {
            EXPECT_EQ(error.kind(), DicomModelDecodingError::Kind::dataCorrupted);
        }
    }
    // A text, a bool, the non-integral 1.5 and a null value fail with typeMismatch rather than
    // dataCorrupted.
    for (const QJsonValue& notANumber : {QJsonValue(QStringLiteral("1")), QJsonValue(true), QJsonValue(1.5), QJsonValue()}) {
        try {
            E::fromJson(notANumber);
            ADD_FAILURE() << "decoded a value that is not an integer";
        } catch (const DicomModelDecodingError& error) {
            EXPECT_EQ(error.kind(), DicomModelDecodingError::Kind::typeMismatch);
        }
    }
}

} // namespace

TEST(RawValueEnumTest, EachEnumerationIsAClosedSetOfRawValues)
{
    {
        SCOPED_TRACE("TLSSecurityProfile");
        expectClosedSet<TLSSecurityProfile>({0, 1, 2, 3, 4, 5}, {-1, 6, 7, 9, 100});
    }
    {
        SCOPED_TRACE("TransferSyntax");
        // TransferSyntax has a case for every integer from -1 to 41, 43 in all, so -2 and 42 are
        // the nearest outsiders.
        QList<qint64> all;
        for (qint64 raw = -1; raw <= 41; ++raw)
            all << raw;
        expectClosedSet<TransferSyntax>(all, {-2, 42});
    }
    {
        SCOPED_TRACE("SupportedWadoTransferSyntaxType");
        // The raw values have gaps at 6 to 8 and at 10 to 12, which are tested as outsiders.
        expectClosedSet<SupportedWadoTransferSyntaxType>({0, 1, 2, 3, 4, 5, 9, 13, 14, 15, 16},
                                                         {-1, 6, 7, 8, 10, 11, 12, 17});
    }
    {
        SCOPED_TRACE("RetrieveModeType");
        expectClosedSet<RetrieveModeType>({0, 1, 2}, {-1, 3});
    }
    {
        SCOPED_TRACE("AssociationNumberType");
        // 0 and 3 lie between cases but name none.
        expectClosedSet<AssociationNumberType>({1, 2, 4}, {-1, 0, 3, 5, 8});
    }
}

TEST(RawValueEnumTest, TitlesAreTheDisplayTexts)
{
    const struct {
        QString actual;
        QString expected;
    } cases[] = {
        {TransferSyntax(TransferSyntax::EXS_Unknown).title(), "Unknown"},
        {TransferSyntax(TransferSyntax::EXS_LittleEndianExplicit).title(), "Explicit VR Little Endian"},
        {TransferSyntax(TransferSyntax::EXS_JPEGProcess14).title(), "JPEG Lossless with any selection value"},
        {TransferSyntax(TransferSyntax::EXS_JPEGProcess14SV1).title(), "JPEG Lossless, Selection Value 1"},
        {TransferSyntax(TransferSyntax::EXS_JPEGLSLossy).title(), "JPEG-LS (lossless or near-lossless mode)"},
        {TransferSyntax(TransferSyntax::EXS_PrivateGE_LEI_WithBigEndianPixelData).title(),
         "Private GE Little Endian Implicit with big endian pixel data"},
        {SupportedWadoTransferSyntaxType(SupportedWadoTransferSyntaxType::jpeg2000LossyMediumQuality).title(),
         "JPEG 2000 Lossy - Medium Quality"},
        {SupportedWadoTransferSyntaxType(SupportedWadoTransferSyntaxType::jpeg2000LSLossless).title(), "JPEG LS Lossless"},
        {RetrieveModeType(RetrieveModeType::wado).title(), "WADO"},
        {AssociationNumberType(AssociationNumberType::one).title(), "single"},
        {AssociationNumberType(AssociationNumberType::four).title(), "4 associations"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected);

    QSet<QString> titles;
    for (const TransferSyntax& syntax : TransferSyntax::allCases())
        titles.insert(syntax.title());
    // All 43 transfer syntaxes have distinct titles.
    EXPECT_EQ(titles.size(), 43);
}

TEST(RawValueEnumTest, WadoSyntaxesResolveToTransferSyntaxes)
{
    using W = SupportedWadoTransferSyntaxType;
    // The good-quality and low-quality lossy JPEG 2000 syntaxes both map to EXS_JPEG2000, so the
    // mapping is many-to-one.
    const struct {
        W wado;
        TransferSyntax syntax;
    } cases[] = {
        {W::explicitLittleEndian, TransferSyntax::EXS_LittleEndianExplicit},
        {W::implicitLittleEndian, TransferSyntax::EXS_LittleEndianImplicit},
        {W::jpeg2000Lossless, TransferSyntax::EXS_JPEG2000LosslessOnly},
        {W::jpeg2000LossyGoodQuality, TransferSyntax::EXS_JPEG2000},
        {W::jpeg2000LossyLowQuality, TransferSyntax::EXS_JPEG2000},
        {W::jpegLossless, TransferSyntax::EXS_JPEGProcess14SV1},
        {W::jpeg2000LSLossless, TransferSyntax::EXS_JPEGLSLossless},
        {W::jpeg2000LSLossyMediumQuality, TransferSyntax::EXS_JPEGLSLossy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wado.title().toStdString());
        EXPECT_EQ(c.wado.toTransferSyntax(), c.syntax);
    }
    // JSON carries the raw value, which for implicitLittleEndian is 9.
    EXPECT_EQ(W(W::implicitLittleEndian).toJson(), QJsonValue(9));
}
