// WADO-RS retrieval against a real DICOMweb store: Orthanc with its DICOMweb plugin, in a network
// namespace of this test's own. What STOW-RS stored comes back with the same UIDs and pixel data.
#include "dcmtk/config/osconfig.h"

#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/api/DicomWeb/BrvStowAPI.h"
#include "BrivelAPI/api/DicomWeb/WADO/BrvWadoAPI.h"
#include "BrivelAPI/api/DicomWeb/WADO/BrvWadoError.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CloudPeerEnvironment.h"
#include "tests/support/DicomFixture.h"
#include "tests/support/ExpectThrows.h"
#include "tests/support/TestHome.h"

#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"

#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

namespace {

const auto* const wadoOrthancTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new CloudPeerEnvironment(CloudPeerEnvironment::Peer::orthanc));

const QString deviceId = QStringLiteral("device-wado");

// What must come back unchanged of one instance.
struct Instance {
    QString studyUid;
    QString seriesUid;
    QString sopUid;
    QByteArray pixelData;
    bool operator==(const Instance&) const = default;
};

QString text(DcmDataset& dataset, const DcmTagKey& tag)
{
    OFString value;
    dataset.findAndGetOFString(tag, value);
    return QString::fromLatin1(value.c_str());
}

// Reads a DICOM file's UIDs and pixel data; none when DCMTK cannot read it.
std::optional<Instance> readInstance(const QString& path)
{
    DcmFileFormat file;
    if (file.loadFile(path.toLocal8Bit().constData()).bad())
        return std::nullopt;
    DcmDataset& dataset = *file.getDataset();
    const Uint8* pixels = nullptr;
    unsigned long length = 0;
    if (dataset.findAndGetUint8Array(DCM_PixelData, pixels, &length).bad() || !pixels)
        return std::nullopt;
    return Instance{text(dataset, DCM_StudyInstanceUID), text(dataset, DCM_SeriesInstanceUID),
                    text(dataset, DCM_SOPInstanceUID),
                    QByteArray(reinterpret_cast<const char*>(pixels), static_cast<qsizetype>(length))};
}

class WadoOrthancTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetworkSettings::setToken(QString::fromLatin1(CloudPeerEnvironment::orthanc().authorization()));
    }

    // A study of count instances stored by STOW-RS; its instances by SOP Instance UID.
    QMap<QString, Instance> storeStudy(int count)
    {
        DicomFixture study;
        study.rows = 64;
        study.columns = 48;
        QStringList files;
        for (int index = 0; index < count; ++index) {
            DicomFixture fixture = study;
            fixture.sopInstanceUid.clear();
            const QString path = home.filePath(QStringLiteral("stored-%1.dcm").arg(++written));
            fixture.writeTo(path);
            study.studyInstanceUid = fixture.studyInstanceUid;
            study.seriesInstanceUid = fixture.seriesInstanceUid;
            files << path;
        }
        awaitTask(BrvStowAPI::upload(files, deviceId));
        QMap<QString, Instance> stored;
        for (const QString& path : files) {
            const std::optional<Instance> instance = readInstance(path);
            EXPECT_TRUE(instance);
            if (instance)
                stored.insert(instance->sopUid, *instance);
        }
        return stored;
    }

    // A retrieved body read as a DICOM file.
    std::optional<Instance> readBody(const QByteArray& body)
    {
        const QString path = home.filePath(QStringLiteral("retrieved-%1.dcm").arg(++written));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size())
            return std::nullopt;
        file.close();
        return readInstance(path);
    }

    TestHome home;
    int written = 0;
};

} // namespace

TEST_F(WadoOrthancTest, AStudyComesBackWithItsUidsAndPixelData)
{
    const QMap<QString, Instance> stored = storeStudy(3);
    ASSERT_EQ(stored.size(), 3);
    const QString studyUid = stored.first().studyUid;

    QList<std::pair<qint64, qint64>> progress;
    const QList<QByteArray> bodies = awaitTask(BrvWadoAPI::bulkDownload(
        studyUid, std::nullopt, std::nullopt, std::nullopt, deviceId,
        [&](qint64 received, qint64 total) { progress.append({received, total}); }));

    ASSERT_EQ(bodies.size(), 3);
    QMap<QString, Instance> retrieved;
    for (const QByteArray& body : bodies) {
        const std::optional<Instance> instance = readBody(body);
        ASSERT_TRUE(instance);
        retrieved.insert(instance->sopUid, *instance);
    }
    EXPECT_EQ(retrieved, stored);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_GT(progress.last().first, 0);
}

TEST_F(WadoOrthancTest, ChosenInstancesComeBackWithTheirUidsAndPixelData)
{
    const QMap<QString, Instance> stored = storeStudy(3);
    ASSERT_EQ(stored.size(), 3);
    const QStringList chosen{stored.keys()[0], stored.keys()[2]};

    const QList<QByteArray> bodies = awaitTask(BrvWadoAPI::bulkDownload(stored.first().studyUid, chosen, std::nullopt,
                                                                        std::nullopt, deviceId));

    // Orthanc answers with the whole study whatever the choice; the chosen ones are among it, unchanged.
    QMap<QString, Instance> retrieved;
    for (const QByteArray& body : bodies) {
        const std::optional<Instance> instance = readBody(body);
        ASSERT_TRUE(instance);
        retrieved.insert(instance->sopUid, *instance);
    }
    for (const QString& uid : chosen)
        EXPECT_EQ(retrieved.value(uid), stored.value(uid));
}

TEST_F(WadoOrthancTest, OneInstanceAsABareFileIsARefusalOfThisStoreWithItsStatus)
{
    // Orthanc gives an instance only as multipart/related: it refuses the bare application/dicom
    // asked for here with 400, which reaches the caller as the client's error with that status.
    const QMap<QString, Instance> stored = storeStudy(1);
    ASSERT_EQ(stored.size(), 1);
    const Instance& wanted = stored.first();
    const auto error = expectThrows<BrvHttpClientError>(BrvWadoAPI::download(
        BrvWadoInstanceRequest{wanted.studyUid, wanted.seriesUid, wanted.sopUid}, deviceId));
    if (error) {
        EXPECT_EQ(error->responseCode(), 400);
    }
}

TEST_F(WadoOrthancTest, AStudyTheStoreDoesNotHaveIsARefusalWithItsStatus)
{
    const auto error = expectThrows<BrvHttpClientError>(BrvWadoAPI::bulkDownload(
        QStringLiteral("1.2.826.0.1.3680043.10.99.404"), std::nullopt, std::nullopt, std::nullopt, deviceId));
    if (error) {
        EXPECT_EQ(error->responseCode(), 404);
    }
}
