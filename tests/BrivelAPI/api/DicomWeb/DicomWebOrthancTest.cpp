// The DICOMweb client against a real STOW-RS and QIDO-RS server: Orthanc with its DICOMweb plugin,
// in a network namespace of this test's own.
#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/api/DicomWeb/BrvDicomTag.h"
#include "BrivelAPI/api/DicomWeb/BrvQidoAPI.h"
#include "BrivelAPI/api/DicomWeb/BrvStowAPI.h"
#include "BrivelAPI/api/DicomWeb/BrvStowInstanceOutcomes.h"
#include "BrivelAPI/api/DicomWeb/BrvStowResponse.h"
#include "BrivelAPI/api/DicomWeb/BrvTagParser.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CloudPeerEnvironment.h"
#include "tests/support/DicomFixture.h"
#include "tests/support/ExpectThrows.h"
#include "tests/support/TestHome.h"

#include <QSet>
#include <QUuid>

#include <gtest/gtest.h>

using Kind = BrvHttpClientError::Kind;
using Outcome = BrvStowInstanceOutcomes::Outcome;

namespace {

// Registered during static initialization, so Google Test brings up the Orthanc peer before the
// first test here and tears it down after the last; the pointer is kept only so that the call
// runs.
const auto* const dicomWebOrthancTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new CloudPeerEnvironment(CloudPeerEnvironment::Peer::orthanc));

const QString deviceId = QStringLiteral("device-orthanc");

class DicomWebOrthancTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before every test because one test below swaps in another credential; starting from
        // the peer's own authorization keeps that token from carrying over into the next test.
        NetworkSettings::setToken(QString::fromLatin1(CloudPeerEnvironment::orthanc().authorization()));
        // A patient of this test alone: the letters, digits and dash pass the query encoding unchanged.
        patientId = QStringLiteral("PAT-") + QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper();
        // A fixed dotted prefix plus the first 12 hex digits of a fresh UUID read as one number
        // and written in decimal, e.g. digits 0000000001ff give the last component 511; 12 hex
        // digits are 48 bits, so the value fits and the UID stays digits and dots.
        studyUid = QStringLiteral("1.2.826.0.1.3680043.10.1.") + QString::number(QUuid::createUuid().toString(QUuid::Id128).left(12).toULongLong(nullptr, 16));
        seriesUid = studyUid + QStringLiteral(".1");
    }

    // A file of this test's study; returns its path and the SOP Instance UID in sopUids.
    QString writeInstance(int number)
    {
        // Only patient, study and series are set here; everything else in the file, such as the
        // patient name and study date the queries check, is the fixture's own.
        DicomFixture fixture;
        fixture.patientId = patientId;
        fixture.studyInstanceUid = studyUid;
        fixture.seriesInstanceUid = seriesUid;
        const QString path = home.filePath(QStringLiteral("instance-%1.dcm").arg(number));
        // sopUids grows in call order, so sopUids.first() belongs to the first instance written in
        // a test.
        sopUids << fixture.writeTo(path);
        return path;
    }

    TestHome home;
    QString patientId;
    QString studyUid;
    QString seriesUid;
    QStringList sopUids;
};

} // namespace

TEST_F(DicomWebOrthancTest, ABatchLandsInOrthancAndIsFoundAgainByTheQueries)
{
    const QStringList files{writeInstance(1), writeInstance(2), writeInstance(3)};

    const QJsonObject reply = awaitTask(BrvStowAPI::upload(files, deviceId));

    const BrvStowInstanceOutcomes outcomes = BrvStowInstanceOutcomes::ofSuccessReply(reply);
    // Compared as sets, the check ignores the order in which the reply lists the stored instances.
    EXPECT_EQ(QSet<QString>(outcomes.storedSopInstanceUids.begin(), outcomes.storedSopInstanceUids.end()),
              QSet<QString>(sopUids.begin(), sopUids.end()));
    for (const QString& uid : sopUids)
        EXPECT_EQ(outcomes.outcome(uid), Outcome::stored);
    EXPECT_EQ(outcomes.outcome(QStringLiteral("1.2.3.4.5.6.7")), Outcome::notStored);

    // The random patient ID makes this test's study the only one the query can match, hence
    // exactly one result; the CT filter has to agree with the fixture's modality, which the series
    // check below confirms.
    BrvQidoQueryRequest query;
    query.patientId = patientId;
    query.modalitiesInStudy = QStringLiteral("CT");
    const QList<QJsonObject> studies = awaitTask(BrvQidoAPI::getAll(query));
    ASSERT_EQ(studies.size(), 1);
    EXPECT_EQ(BrvTagParser::getStringTag(studies[0], BrvDicomTag::studyInstanceUID), studyUid);
    EXPECT_EQ(BrvTagParser::getStringTag(studies[0], BrvDicomTag::patientName), QStringLiteral("Test Patient"));
    EXPECT_EQ(BrvTagParser::getStringTag(studies[0], BrvDicomTag::patientID), patientId);
    EXPECT_EQ(BrvTagParser::getStringTag(studies[0], BrvDicomTag::studyDate), QStringLiteral("20260101"));
    EXPECT_EQ(BrvTagParser::getIntTag(studies[0], BrvDicomTag::numberofStudyRelatedInstances), 3);

    const QList<QJsonObject> series = awaitTask(BrvQidoAPI::getSeries(studyUid));
    ASSERT_EQ(series.size(), 1);
    EXPECT_EQ(BrvTagParser::getStringTag(series[0], BrvDicomTag::seriesInstanceUID), seriesUid);
    EXPECT_EQ(BrvTagParser::getStringTag(series[0], BrvDicomTag::modality), QStringLiteral("CT"));
    EXPECT_EQ(BrvTagParser::getIntTag(series[0], BrvDicomTag::numberOfSeriesRelatedInstances), 3);

    // The same checks run on the study-level and the series-level instance lists; with a single
    // series, both must hold all three instances.
    for (const QList<BrvInstanceResponse>& instances :
         {awaitTask(BrvQidoAPI::getInstances(studyUid)), awaitTask(BrvQidoAPI::getInstances(studyUid, seriesUid))}) {
        QStringList found;
        for (const BrvInstanceResponse& instance : instances) {
            found << instance.sopInstanceUID;
            EXPECT_EQ(instance.studyInstanceUID, studyUid);
            EXPECT_EQ(instance.seriesInstanceUID, seriesUid);
        }
        // Sorting both lists makes the comparison ignore order while still catching a duplicated
        // instance, which a set comparison would hide.
        found.sort();
        QStringList expected = sopUids;
        expected.sort();
        EXPECT_EQ(found, expected);
    }
}

TEST_F(DicomWebOrthancTest, ASingleFileBodyThatTheServerRefusesGivesItsStatus)
{
    // Orthanc takes STOW only as multipart/related: the plain application/dicom body is refused with
    // 415, which reaches the caller as the client's error with that status.
    if (const auto error = expectThrows<BrvHttpClientError>(BrvStowAPI::upload(writeInstance(1), deviceId))) {
        EXPECT_EQ(error->kind(), Kind::unacceptableStatusCode);
        EXPECT_EQ(error->responseCode(), 415);
    }
    // The refused upload must leave nothing under the study.
    EXPECT_TRUE(awaitTask(BrvQidoAPI::getInstances(studyUid)).isEmpty());
}

TEST_F(DicomWebOrthancTest, RefusedUploadsGiveTypedFailuresAndStoreNothing)
{
    const QString notDicom = home.writeFile(QStringLiteral("notes.dcm"), "these are not DICOM bytes");
    if (const auto error = expectThrows<BrvHttpClientError>(BrvStowAPI::upload(QStringList{notDicom}, deviceId))) {
        EXPECT_EQ(error->responseCode(), 400);
    }

    // A credential other than the peer's, so the server answers 401.
    NetworkSettings::setToken(QStringLiteral("Basic d3Jvbmc6d3Jvbmc="));
    const auto error = expectThrows<BrvHttpClientError>(
        BrvStowAPI::upload(QStringList{writeInstance(1)}, deviceId));
    if (error) {
        EXPECT_EQ(error->responseCode(), 401);
    }
    // A 401 from the STOW endpoint leaves the stored token as it was.
    EXPECT_EQ(NetworkSettings::token(), QStringLiteral("Basic d3Jvbmc6d3Jvbmc="));

    // The peer's authorization is put back so that the query itself succeeds; its empty result
    // shows neither refused upload stored anything.
    NetworkSettings::setToken(QString::fromLatin1(CloudPeerEnvironment::orthanc().authorization()));
    EXPECT_TRUE(awaitTask(BrvQidoAPI::getInstances(studyUid)).isEmpty());
}

TEST_F(DicomWebOrthancTest, ARefusedBatchStillTellsWhichInstancesItStored)
{
    // Orthanc refuses a batch with a part that is not DICOM with 400, yet stores and lists the others.
    const QString good = writeInstance(1);
    const QString notDicom = home.writeFile(QStringLiteral("notes.dcm"), "these are not DICOM bytes");
    const auto error = expectThrows<BrvHttpClientError>(
        BrvStowAPI::upload(QStringList{good, notDicom}, deviceId));
    if (error) {
        EXPECT_EQ(error->responseCode(), 400);
        // A refused batch yields no success reply, so the outcomes come from the reply carried by
        // the error.
        const BrvStowInstanceOutcomes outcomes = BrvStowInstanceOutcomes::ofRefusedReply(*error);
        EXPECT_EQ(outcomes.outcome(sopUids.first()), Outcome::stored);
        // An arbitrary UID that was never sent must come out notStored.
        EXPECT_EQ(outcomes.outcome(QStringLiteral("1.2.3")), Outcome::notStored);
    }
    const QList<BrvInstanceResponse> found = awaitTask(BrvQidoAPI::getInstances(studyUid));
    // Only the good instance is listed, agreeing with the outcome read from the refusal.
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().sopInstanceUID, sopUids.first());
}
