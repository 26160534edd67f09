// Upload runs against a real STOW-RS server: Orthanc with its DICOMweb plugin, in a network
// namespace of this test's own.
#include "BrivelGateway/Upload/StoreUploadCoordinator.h"

#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/api/DicomWeb/BrvQidoAPI.h"
#include "BrivelGateway/Upload/StoreStowUploader.h"
#include "tests/BrivelGateway/Upload/StoreUploadFixture.h"
#include "tests/support/CloudPeerEnvironment.h"

#include <QUuid>

using namespace StoreUpload;

namespace {

// Registers the Orthanc peer as a global gtest environment so that the server is up before the
// tests run; the returned pointer is only kept so the call happens at static initialisation.
const auto* const storeUploadCoordinatorOrthancTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new CloudPeerEnvironment(CloudPeerEnvironment::Peer::orthanc));

class StoreUploadCoordinatorOrthancTest : public StoreUploadFixture {
protected:
    void SetUp() override
    {
        StoreUploadFixture::SetUp();
        // Sets the peer's authorization value as the network token again before each test.
        NetworkSettings::setToken(QString::fromLatin1(CloudPeerEnvironment::orthanc().authorization()));
    }
    StoreUploadServices::Collaborators collaborators() override
    {
        StoreUploadServices::Collaborators made = StoreUploadFixture::collaborators();
        // Swaps the fixture's fake for the real STOW-RS uploader. The token is read from
        // NetworkSettings on each call, so the value set in SetUp is the one that gets sent.
        made.uploader = std::make_shared<StoreStowUploader>();
        made.token = [] { return NetworkSettings::token(); };
        return made;
    }
    // A new study of count images received into the store; returns its UID and the instances' UIDs.
    QString receiveStudy(int count, QStringList& sopUids)
    {
        // The study UID is a fixed root followed by the decimal value of the first 12 hex digits
        // of a fresh UUID, 48 bits that fit a ULongLong. Each call therefore makes a study the
        // server has not seen, and the patient id reuses the UID's last eight characters.
        const QString study =
            QStringLiteral("1.2.826.0.1.3680043.10.2.") +
            QString::number(QUuid::createUuid().toString(QUuid::Id128).left(12).toULongLong(nullptr, 16));
        for (int i = 0; i < count; ++i) {
            DicomFixture fixture;
            fixture.patientId = QStringLiteral("PAT-") + study.right(8);
            fixture.studyInstanceUid = study;
            fixture.seriesInstanceUid = study + QStringLiteral(".1");
            fixture.rows = 64;
            fixture.columns = 64;
            // All images share one study and one series, and the UIDs that receive returns are
            // collected for comparison with the server.
            sopUids << receive(fixture);
        }
        return study;
    }
    static QStringList instancesInOrthanc(const QString& study)
    {
        QStringList found;
        // Asks the server over QIDO-RS for the study's instances and sorts their UIDs so they can
        // be compared with the sorted list of received ones.
        for (const BrvInstanceResponse& instance : awaitTask(BrvQidoAPI::getInstances(study)))
            found << instance.sopInstanceUID;
        found.sort();
        return found;
    }
};

} // namespace

TEST_F(StoreUploadCoordinatorOrthancTest, EveryModeWithAndWithoutCompressionStoresEveryInstance)
{
    const struct {
        const char* name;
        ExecutionConfig config;
    } cases[] = {
        {"single", ExecutionConfig::make(2, 2, false, true, false)},
        {"single, JPEG-LS", ExecutionConfig::make(2, 2, true, true, false)},
        {"parallel files", ExecutionConfig::make(3, 2, false, false, true)},
        {"parallel files, JPEG-LS", ExecutionConfig::make(3, 2, true, false, true)},
        {"parallel batches", ExecutionConfig::make(2, 3, false, true, true)},
        {"parallel batches, JPEG-LS", ExecutionConfig::make(2, 3, true, true, true)},
    };
    // imagesIn counts over the whole store, and earlier cases' studies stay there. The expected
    // count therefore grows by seven per case: 7, 14 and so on up to 42.
    qint64 images = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        config = c.config;
        QStringList sopUids;
        const QString study = receiveStudy(7, sopUids);
        images += sopUids.size();
        // In every mode, one app_launch run must pick up all seven new images.
        const auto runs = runsAfter({QStringLiteral("app_launch")});
        ASSERT_EQ(runs.size(), 1);
        EXPECT_EQ(runs[0].second.successfulUploads, 7);
        EXPECT_EQ(runs[0].second.failedUploads, 0);
        sopUids.sort();
        EXPECT_EQ(instancesInOrthanc(study), sopUids);
        EXPECT_EQ(imagesIn(1), images);
    }
}

TEST_F(StoreUploadCoordinatorOrthancTest, FilesTheServerRefusesStayFailedWhileTheOthersAreStored)
{
    config = ExecutionConfig::make(2, 3, false, true, true);   // batches of three, two at once
    QStringList sopUids;
    const QString study = receiveStudy(9, sopUids);
    // Three stored files get damaged beyond reading: the server cannot store them.
    QStringList damaged;
    const QList<PendingImageUpload> pending = db->fetchPendingUploads(100);
    // Overwrites three of the stored files with plain text so the server cannot read them, and
    // keeps their UIDs to leave them out of the expected set.
    for (int i : {1, 4, 8}) {
        QFile file(pending[i].fileURL);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("no longer DICOM");
        damaged << pending[i].sopInstanceUIDs;
    }
    // Several runs are made so the refused files are tried again. In the end the six intact images
    // are on the server and in state 1, and the three damaged ones are in state 2.
    for (int run = 0; run < 3; ++run)
        runsAfter({QStringLiteral("app_launch")});
    QStringList expected;
    for (const QString& uid : sopUids) {
        if (!damaged.contains(uid))
            expected << uid;
    }
    expected.sort();
    EXPECT_EQ(instancesInOrthanc(study), expected);
    EXPECT_EQ(imagesIn(1), 6);
    EXPECT_EQ(imagesIn(2), 3);
}
