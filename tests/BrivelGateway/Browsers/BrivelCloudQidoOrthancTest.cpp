// The cloud study and series view models against a real QIDO-RS peer: Orthanc with its DICOMweb
// plugin, in a network namespace of this test's own.
#include "BrivelGateway/Browsers/BrivelCloudQidoSeriesTableViewModel.h"
#include "BrivelGateway/Browsers/BrivelCloudQidoStudyTableViewModel.h"

#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/api/DicomWeb/BrvStowAPI.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CloudPeerEnvironment.h"
#include "tests/support/DicomFixture.h"
#include "tests/support/RecordingLogger.h"
#include "tests/support/TestHome.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Registers the Orthanc peer environment with gtest, which takes ownership of it. Storing the
// result in a namespace-scope constant makes the registration happen during static initialisation,
// before any test runs.
const auto* const brivelCloudQidoOrthancTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new CloudPeerEnvironment(CloudPeerEnvironment::Peer::orthanc));

// The same device id is used for the upload and is returned by each view model's device-id
// callback.
const QString deviceId = QStringLiteral("device-browser");

} // namespace

TEST(BrivelCloudQidoOrthancTest, AStoredStudyIsFoundByItsFiltersAndListsItsSeries)
{
    // The bearer token comes from the peer's own authorization, so STOW uploads and QIDO queries
    // both authenticate against it.
    NetworkSettings::setToken(QString::fromLatin1(CloudPeerEnvironment::orthanc().authorization()));
    TestHome home;
    // A fresh patient id on each run, so the patient filter matches only the study stored here,
    // even if the peer still holds studies from earlier runs.
    const QString patientId = QStringLiteral("PAT-") + QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper();
    // Twelve hex digits are read in base 16 and written back in decimal. This keeps the UID to
    // digits and dots, and the value stays below 2^48, so it fits in an unsigned long long.
    const QString studyUid = QStringLiteral("1.2.826.0.1.3680043.10.2.") +
                             QString::number(QUuid::createUuid().toString(QUuid::Id128).left(12).toULongLong(nullptr, 16));
    QStringList files;
    for (int series = 1; series <= 2; ++series) {
        DicomFixture fixture;
        fixture.patientId = patientId;
        fixture.studyInstanceUid = studyUid;
        // Each pass writes one instance into its own series, under the UIDs studyUid.1 and
        // studyUid.2 of the same study.
        fixture.seriesInstanceUid = studyUid + QStringLiteral(".") + QString::number(series);
        const QString path = home.filePath(QStringLiteral("series-%1.dcm").arg(series));
        fixture.writeTo(path);
        files << path;
    }
    // Both files are stored before any query runs; awaitTask blocks until the upload finishes.
    awaitTask(BrvStowAPI::upload(files, deviceId));

    RecordingLogger logger;
    BrivelCloudQidoStudyTableViewModel studies(logger, {}, [] { return deviceId; });
    BrivelCloudQidoStudyFilters filters = studies.filters();
    filters.patientIDFilter = patientId;
    studies.setFilters(filters);
    awaitTask(studies.runQuery(QStringLiteral("manual_query_button")));
    ASSERT_FALSE(studies.lastError()) << studies.lastError()->toStdString();
    ASSERT_EQ(studies.filteredRows().size(), 1);
    const BrivelCloudQidoStudyRow row = studies.filteredRows().first();
    EXPECT_EQ(row.studyInstanceUIDRaw, studyUid);
    EXPECT_EQ(row.patientID, patientId);
    // The count is 2 because one file was written for each of the two series.
    EXPECT_EQ(row.numberOfImages, 2);

    BrivelCloudQidoSeriesTableViewModel series(BrivelCloudSeriesStudyContext::of(row), logger, {},
                                               [] { return deviceId; });
    awaitTask(series.refresh(QStringLiteral("sheet_open")));
    ASSERT_FALSE(series.lastError()) << series.lastError()->toStdString();
    ASSERT_EQ(series.allRows().size(), 2);
    QStringList uids;
    for (const BrivelCloudQidoSeriesRow& seriesRow : series.allRows())
        uids << seriesRow.seriesInstanceUIDRaw;
    // Sorted first, because the order in which the peer returns the series is not part of the
    // check.
    uids.sort();
    EXPECT_EQ(uids, (QStringList{studyUid + QStringLiteral(".1"), studyUid + QStringLiteral(".2")}));

    // A patient nobody stored gives an empty list, not an error.
    filters.patientIDFilter = QStringLiteral("NOBODY-") + patientId;
    studies.setFilters(filters);
    awaitTask(studies.runQuery(QStringLiteral("filter_submit")));
    EXPECT_FALSE(studies.lastError());
    EXPECT_TRUE(studies.filteredRows().isEmpty());
    // A query that runs and finds nothing still counts as executed.
    EXPECT_TRUE(studies.hasExecutedQuery());
}
