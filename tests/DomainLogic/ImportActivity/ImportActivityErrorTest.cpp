/*
 * Tests how an import error is made, written to JSON and read back. Only the parts that are set
 * are written, a round trip keeps equality and the hash, and each instance still gets an id of its
 * own. A validation code outside the known cases, or an object without a date, fails to decode.
 */
#include "DomainLogic/ImportActivity/ImportActivityError.h"

#include "KorUtils/KorUtilsError.h"

#include <QTimeZone>

#include <gtest/gtest.h>

TEST(ImportActivityErrorTest, AnErrorWithNothingButItsDateRoundTrips)
{
    const QDateTime now(QDate(2026, 1, 2), QTime(10, 0), QTimeZone::utc());
    // With every optional part empty, the date is the only key written.
    const ImportActivityError bare = ImportActivityError::make({}, {}, {}, {}, {}, now);
    EXPECT_EQ(bare.toJson().keys(), QStringList{QStringLiteral("date")});
    EXPECT_EQ(ImportActivityError::fromJson(bare.toJson()), bare);

    const ImportActivityError full = ImportActivityError::make(QStringLiteral("1.2.3"), QStringLiteral("cstore"),
                                                               QStringLiteral("Not DICOM"),
                                                               QUrl::fromLocalFile(QStringLiteral("/in/a.dcm")),
                                                               DicomFileValidationCode::notDicom, now);
    // The file path is taken from the local file URL.
    EXPECT_EQ(full.filePath, QStringLiteral("/in/a.dcm"));
    EXPECT_EQ(ImportActivityError::fromJson(full.toJson()), full);
    EXPECT_EQ(qHash(ImportActivityError::fromJson(full.toJson())), qHash(full));
    EXPECT_EQ(full.id(), full.id());   // stable for the life of the error
    // A decoded error gets a new id yet compares equal to the original, so the id is not part of
    // equality.
    EXPECT_NE(full.id(), ImportActivityError::fromJson(full.toJson()).id());

    ImportActivityError copy = full;
    copy.reason = QStringLiteral("changed");
    EXPECT_EQ(full.reason, QStringLiteral("Not DICOM"));
    // The date counts to the millisecond in equality.
    EXPECT_NE(ImportActivityError::make({}, {}, {}, {}, {}, now.addMSecs(1)), bare);

    QJsonObject badCode = full.toJson();
    badCode.insert(QStringLiteral("validationErrorCode"), 99);
    EXPECT_THROW(ImportActivityError::fromJson(badCode), JsonDecodingError);
    // An empty object lacks the required date.
    EXPECT_THROW(ImportActivityError::fromJson(QJsonObject{}), JsonDecodingError);
}
