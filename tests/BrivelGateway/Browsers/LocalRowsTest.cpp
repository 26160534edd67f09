// How the local browser's rows write what the store holds.
#include "BrivelGateway/Browsers/BrivelGatewayLocalStudyRow.h"
#include "BrivelGateway/Browsers/LocalStudySeriesRow.h"
#include "BrivelGateway/LocalStore/LocalSeriesSnapshot.h"
#include "BrivelGateway/LocalStore/LocalStudySnapshot.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

LocalStudySnapshot study(const QString& patientName, qint16 syncState, qint64 imageCount)
{
    LocalStudySnapshot snapshot;
    snapshot.patientName = patientName;
    snapshot.syncState = syncState;
    snapshot.imageCount = imageCount;
    return snapshot;
}

} // namespace

TEST(LocalRowsTest, StudyRowsWriteBlanksStatesAndCountsOneWay)
{
    const struct {
        const char* name;
        LocalStudySnapshot snapshot;
        QString patientName;
        QString syncState;
        qint64 syncStateSortKey;
        qint64 imageCount;
    } cases[] = {
        {"blank name, waiting", study(QStringLiteral(" \n "), 0, 3), "--", "Not Synced", 0, 3},
        {"synced", study(QStringLiteral(" Doe^Jane "), 1, 0), "Doe Jane", "Synced", 1, 0},
        {"failed", study({}, 2, 0), "--", "Failed", 2, 0},
        {"in progress", study({}, 3, 0), "--", "Syncing", 3, 0},
        {"unknown state, negative count", study({}, 7, -5), "--", "Not Synced", 7, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BrivelGatewayLocalStudyRow row = BrivelGatewayLocalStudyRow::fromSnapshot(c.snapshot);
        EXPECT_EQ(row.patientName, c.patientName);
        EXPECT_EQ(row.syncStateDisplay, c.syncState);
        EXPECT_EQ(row.syncStateSortKey, c.syncStateSortKey);
        EXPECT_EQ(row.imageCount, c.imageCount);
    }
}

TEST(LocalRowsTest, AStudyDateIsShownInLocalTimeAndSortsBySeconds)
{
    const QDateTime acquired(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    LocalStudySnapshot snapshot;
    snapshot.acquisitionDate = acquired;
    const BrivelGatewayLocalStudyRow dated = BrivelGatewayLocalStudyRow::fromSnapshot(snapshot);
    EXPECT_EQ(dated.acquisitionDateDisplay, acquired.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    EXPECT_EQ(dated.acquisitionDateSortKey, double(acquired.toSecsSinceEpoch()));

    const BrivelGatewayLocalStudyRow undated = BrivelGatewayLocalStudyRow::fromSnapshot({});
    EXPECT_EQ(undated.acquisitionDateDisplay, QStringLiteral("--"));
    EXPECT_EQ(undated.acquisitionDateSortKey, std::numeric_limits<double>::lowest());
}

TEST(LocalRowsTest, SearchTextsJoinTheirFieldsWithOneSpace)
{
    LocalStudySnapshot stored = study(QStringLiteral("Doe^Jane"), 1, 4);
    stored.studyInstanceUID = QStringLiteral("1.2.3");
    stored.patientID = QStringLiteral("P1");
    stored.modality = QStringLiteral("CT");
    stored.studyDescription = QStringLiteral("Head");
    EXPECT_EQ(BrivelGatewayLocalStudyRow::fromSnapshot(stored).searchText(), QStringLiteral("doe jane p1 ct synced head -- 1.2.3"));

    LocalSeriesSnapshot series;
    series.seriesInstanceUID = QStringLiteral("1.2.3.4");
    series.seriesNumber = 12;
    series.modality = QStringLiteral("MR");
    series.syncState = 3;
    EXPECT_EQ(LocalStudySeriesRow::fromSnapshot(series).searchText(), QStringLiteral("12 -- mr syncing 1.2.3.4"));
}

TEST(LocalRowsTest, SeriesNumbersBelowOneShowNoNumber)
{
    const struct {
        qint64 stored;
        QString shown;
        qint64 sortsAs;
    } cases[] = {{0, "--", 0}, {-4, "--", 0}, {12, "12", 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        LocalSeriesSnapshot series;
        series.seriesNumber = c.stored;
        const LocalStudySeriesRow row = LocalStudySeriesRow::fromSnapshot(series);
        EXPECT_EQ(row.seriesNumberDisplay, c.shown);
        EXPECT_EQ(row.seriesNumberSort, c.sortsAs);
    }
}
