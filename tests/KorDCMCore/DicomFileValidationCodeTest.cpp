/*
 * Checks that each validation code keeps its raw number through rawValue, toJson and fromJson, and
 * that the table here covers every case in allCases. It also checks that the error built from each
 * code gives its own message, and that numbers outside the table are refused: fromRawValue gives
 * nullopt for 0, and fromJson throws a decoding error for 7.
 */
#include "KorDCMCore/DicomFileValidationCode.h"
#include "KorDCMCore/KorDCMErrors.h"

#include <QSet>

#include <gtest/gtest.h>

TEST(DicomFileValidationCodeTest, CodesKeepTheirNumbersThroughJson)
{
    // Stored numbers: changing one would misread every stored record that holds it.
    const struct {
        DicomFileValidationCode code;
        qint64 raw;
    } cases[] = {
        {DicomFileValidationCode::fileNotFound, 1}, {DicomFileValidationCode::fileNotReadable, 2},
        {DicomFileValidationCode::emptyFile, 3},    {DicomFileValidationCode::notDicom, 4},
        {DicomFileValidationCode::truncated, 5},    {DicomFileValidationCode::missingIdentity, 6},
    };
    ASSERT_EQ(DicomFileValidationCode::allCases().size(), qsizetype(std::size(cases)));
    QSet<QString> texts;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(c.code.rawValue(), c.raw);
        EXPECT_EQ(c.code.toJson(), QJsonValue(c.raw));
        EXPECT_EQ(DicomFileValidationCode::fromJson(c.code.toJson()), c.code);
        texts.insert(QString::fromUtf8(DicomFileError(c.code).what()));
    }
    // The set drops repeats, so six codes with six different messages give 6; two codes sharing a
    // message would give 5.
    EXPECT_EQ(texts.size(), qsizetype(std::size(cases)));   // each reason reads differently
    EXPECT_EQ(DicomFileValidationCode::fromRawValue(0), std::nullopt);
    EXPECT_THROW(DicomFileValidationCode::fromJson(QJsonValue(7)), DicomModelDecodingError);
}
