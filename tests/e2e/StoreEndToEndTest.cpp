// The whole gateway between real peers: DCMTK's storescu sends studies to the listener, the upload
// engine sends them by STOW-RS to Orthanc with its DICOMweb plugin (in a network namespace of this
// test's own), and Orthanc's QIDO-RS and REST API show what arrived.
#include "tests/e2e/EndToEndGateway.h"

#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/api/DicomWeb/BrvQidoAPI.h"
#include "BrivelGateway/Receive/StoreListenerService.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/CloudPeerEnvironment.h"
#include "tests/support/DicomFixture.h"
#include "tests/support/Eventually.h"
#include "tests/support/RecordingLogger.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>

#include <functional>

namespace {

const auto* const storeEndToEndTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new CloudPeerEnvironment(CloudPeerEnvironment::Peer::orthanc));

using UploadSettings = EndToEndGateway::UploadSettings;

constexpr int studySize = 50;
const QString jpegLsLossless = QStringLiteral("1.2.840.10008.1.2.4.80");

// The files of one study as a modality sends them.
struct Study {
    QString uid;
    QString seriesUid;
    QStringList files;
    QStringList sopUids;
    QStringList refusedSopUids;   // files the peer cannot store: no Series Instance UID
};

class StoreEndToEndTest : public ::testing::Test {
protected:
    TestHome home;
    RecordingLogger logger;
    quint16 port = 0;   // the listener's, once it runs
    std::unique_ptr<EndToEndGateway> gateway = std::make_unique<EndToEndGateway>(home.filePath(QStringLiteral("gateway")), logger);
    QNetworkAccessManager network;
    int studies = 0;

    void SetUp() override { NetworkSettings::setToken(QString::fromLatin1(CloudPeerEnvironment::orthanc().authorization())); }

    // Configures the gateway and starts its listener on loopback, on a port the system picks.
    void start(const UploadSettings& uploads)
    {
        gateway->configure(0, uploads);
        gateway->store.listenerService().setBindAddress(QStringLiteral("127.0.0.1"));
        awaitTask(gateway->store.startListenerAndWait(0.2));
        port = gateway->store.listenerService().boundPort();
    }

    // Writes count images of a new study; the first refused ones lose their Series Instance UID.
    Study makeStudy(int count, int refused = 0)
    {
        Study study;
        const QString folder = home.filePath(QStringLiteral("modality/study-%1").arg(++studies));
        QDir().mkpath(folder);
        DicomFixture fixture;
        fixture.rows = 128;
        fixture.columns = 128;
        fixture.patientId = QStringLiteral("PAT-E2E-%1").arg(studies);
        for (int index = 0; index < count; ++index) {
            fixture.sopInstanceUid.clear();
            const QString file = QDir(folder).filePath(QStringLiteral("image%1.dcm").arg(index, 3, 10, QLatin1Char('0')));
            study.sopUids << fixture.writeTo(file);
            study.uid = fixture.studyInstanceUid;   // the rest join the first file's study and series
            study.seriesUid = fixture.seriesInstanceUid;
            study.files << file;
        }
        for (int index = 0; index < refused; ++index) {
            QProcess dcmodify;
            dcmodify.start(QStringLiteral("dcmodify"), {QStringLiteral("-nb"), QStringLiteral("-ea"), QStringLiteral("(0020,000e)"),
                                                        study.files[index]});
            if (!dcmodify.waitForFinished(30000) || dcmodify.exitCode() != 0)
                qFatal("dcmodify failed: %s", dcmodify.readAllStandardError().constData());
            study.refusedSopUids << study.sopUids[index];
        }
        return study;
    }
    // Sends the study with storescu; the event loop runs meanwhile, so uploads begin during the transfer.
    void send(const Study& study)
    {
        QProcess storescu;
        storescu.setProcessChannelMode(QProcess::MergedChannels);
        QSignalSpy finished(&storescu, &QProcess::finished);
        storescu.start(QStringLiteral("storescu"), QStringList{QStringLiteral("-aet"), QStringLiteral("MODALITY"), QStringLiteral("-aec"),
                                                               EndToEndGateway::aeTitle, QStringLiteral("127.0.0.1"), QString::number(port)}
                                                       + study.files);
        ASSERT_TRUE(finished.wait(60000)) << "storescu did not finish";
        ASSERT_EQ(storescu.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(storescu.exitCode(), 0) << storescu.readAll().constData();
    }

    // Runs the event loop until a run has ended and the condition holds; false after a minute.
    bool awaitRunEndingWith(const std::function<bool()>& condition)
    {
        return eventually([&] { return !gateway->store.uploadCoordinator().isRunInProgress() && condition(); },
                          std::chrono::minutes(1));
    }
    // Every image of the study synced or failed, as many as given.
    std::function<bool()> settled(const Study& study, qint64 synced, qint64 failed = 0)
    {
        return [this, &study, synced, failed] {
            return imagesOf(study, SyncState::synced) == synced && imagesOf(study, SyncState::failed) == failed
                && imagesOf(study) == synced + failed;
        };
    }
    qint64 imagesOf(const Study& study, std::optional<SyncState> state = std::nullopt)
    {
        return gateway->images(state, study.uid);
    }

    // What Orthanc's QIDO-RS lists for the study: "sop series" per instance, sorted.
    static QStringList instancesInOrthanc(const Study& study)
    {
        QStringList found;
        for (const BrvInstanceResponse& instance : awaitTask(BrvQidoAPI::getInstances(study.uid))) {
            EXPECT_EQ(instance.studyInstanceUID, study.uid);
            found << instance.sopInstanceUID + QLatin1Char(' ') + instance.seriesInstanceUID;
        }
        found.sort();
        return found;
    }
    static QStringList expectedInOrthanc(const Study& study)
    {
        QStringList expected;
        for (const QString& sop : study.sopUids) {
            if (!study.refusedSopUids.contains(sop))
                expected << sop + QLatin1Char(' ') + study.seriesUid;
        }
        expected.sort();
        return expected;
    }

    // A reply body of Orthanc's own REST API.
    QByteArray orthanc(const QString& path, const QJsonObject& post = {})
    {
        QNetworkRequest request(CloudPeerEnvironment::orthanc().url(path));
        request.setRawHeader("Authorization", CloudPeerEnvironment::orthanc().authorization());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        std::unique_ptr<QNetworkReply> reply(post.isEmpty() ? network.get(request)
                                                            : network.post(request, QJsonDocument(post).toJson()));
        QSignalSpy done(reply.get(), &QNetworkReply::finished);
        EXPECT_TRUE(reply->isFinished() || done.wait(30000));
        EXPECT_EQ(reply->error(), QNetworkReply::NoError) << qPrintable(path);
        return reply->readAll();
    }
    // The transfer syntaxes of the instances Orthanc stored for the study.
    QSet<QString> transferSyntaxesInOrthanc(const Study& study)
    {
        const QJsonObject query{{QStringLiteral("Level"), QStringLiteral("Instance")},
                                {QStringLiteral("Query"), QJsonObject{{QStringLiteral("StudyInstanceUID"), study.uid}}}};
        QSet<QString> syntaxes;
        for (const QJsonValue& id : QJsonDocument::fromJson(orthanc(QStringLiteral("/tools/find"), query)).array())
            syntaxes << QString::fromLatin1(orthanc(QStringLiteral("/instances/%1/metadata/TransferSyntax").arg(id.toString())));
        return syntaxes;
    }
};

// The upload engine in a process of its own over the gateway's folder, as the application would run
// after a restart: one upload run, every event printed as "<action> <outcome>".
class UploadProcess {
public:
    explicit UploadProcess(const QString& folder)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] {
            while (m_process.canReadLine())
                m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
        });
        m_process.start(QStringLiteral(STORE_UPLOAD_RUNNER), {folder, CloudPeerEnvironment::baseUrl().toString()});
    }
    ~UploadProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    // Waits until the printed events satisfy the condition; false when the process ended first.
    bool awaitEvents(const std::function<bool(const QStringList& lines)>& condition)
    {
        eventually([&] { return condition(m_lines) || m_process.state() == QProcess::NotRunning; },
                   std::chrono::minutes(1));
        return condition(m_lines);
    }
    bool kill()
    {
        m_process.kill();   // SIGKILL: nothing of the process gets to run any more
        return m_process.waitForFinished(10000);
    }
    // Waits for the end; its exit code, or -1.
    int finish()
    {
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(60000))
            return -1;
        if (m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        m_lines << QString::fromUtf8(m_process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return m_process.exitCode();
    }
    const QStringList& lines() const { return m_lines; }

private:
    QProcess m_process;
    QStringList m_lines;
};

} // namespace

TEST_F(StoreEndToEndTest, EveryModeUploadsAReceivedStudyWithAndWithoutJpegLs)
{
    const struct {
        const char* mode;
        UploadSettings uploads;
    } cases[] = {
        {"single", {.parallel = false, .batchEnabled = false, .maxConcurrent = 2, .batchSize = 1, .compressToLS = false}},
        {"single", {.parallel = false, .batchEnabled = true, .maxConcurrent = 2, .batchSize = 4, .compressToLS = true}},
        {"parallel_file", {.parallel = true, .batchEnabled = false, .maxConcurrent = 4, .batchSize = 1, .compressToLS = false}},
        {"parallel_file", {.parallel = true, .batchEnabled = false, .maxConcurrent = 3, .batchSize = 1, .compressToLS = true}},
        {"parallel_batch", {.parallel = true, .batchEnabled = true, .maxConcurrent = 3, .batchSize = 7, .compressToLS = false}},
        {"parallel_batch", {.parallel = true, .batchEnabled = true, .maxConcurrent = 2, .batchSize = 5, .compressToLS = true}},
    };
    start(cases[0].uploads);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.uploads.compressToLS ? ", JPEG-LS" : ""));
        gateway->configure(port, c.uploads);
        logger.clear();
        const Study study = makeStudy(studySize);
        send(study);
        ASSERT_TRUE(awaitRunEndingWith(settled(study, studySize)));

        EXPECT_EQ(instancesInOrthanc(study), expectedInOrthanc(study));
        const QSet<QString> syntaxes = transferSyntaxesInOrthanc(study);
        EXPECT_EQ(syntaxes.size(), 1);
        EXPECT_EQ(syntaxes.contains(jpegLsLossless), c.uploads.compressToLS);
        // The settings chose the mode, and every file went as the settings said.
        const QList<GatewayLogEvent> runs = logger.eventsOf(GatewayLogAction::uploadRunStarted);
        ASSERT_FALSE(runs.isEmpty());
        for (const GatewayLogEvent& run : runs)
            EXPECT_EQ(run.details->value(QStringLiteral("execution_mode")), QLatin1String(c.mode));
        const QList<GatewayLogEvent> recorded = logger.eventsOf(GatewayLogAction::uploadResultRecorded);
        EXPECT_EQ(recorded.size(), studySize);
        for (const GatewayLogEvent& event : recorded) {
            EXPECT_EQ(event.outcome, GatewayLogOutcome::succeeded);
            EXPECT_EQ(event.details->value(QStringLiteral("upload_source")),
                      c.uploads.compressToLS ? QStringLiteral("converted") : QStringLiteral("original"));
        }
    }
}

TEST_F(StoreEndToEndTest, FilesThePeerRefusesStayFailedWhileTheOthersAreSynced)
{
    const struct {
        const char* name;
        UploadSettings uploads;
    } cases[] = {
        {"single", {.parallel = false, .batchEnabled = false, .maxConcurrent = 2, .batchSize = 1, .compressToLS = false}},
        {"parallel files", {.parallel = true, .batchEnabled = false, .maxConcurrent = 3, .batchSize = 1, .compressToLS = true}},
        {"parallel batches", {.parallel = true, .batchEnabled = true, .maxConcurrent = 2, .batchSize = 6, .compressToLS = false}},
    };
    start(cases[0].uploads);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gateway->configure(port, c.uploads);
        const Study study = makeStudy(studySize, 3);
        send(study);
        ASSERT_TRUE(awaitRunEndingWith(settled(study, studySize - 3, 3)));
        // After another run they are still failed.
        gateway->store.uploadCoordinator().requestUpload(QStringLiteral("app_launch"));
        QSignalSpy finished(&gateway->store.uploadCoordinator(), &StoreUploadCoordinator::runFinished);
        ASSERT_TRUE(finished.wait(60000));
        ASSERT_TRUE(awaitRunEndingWith(settled(study, studySize - 3, 3)));
        EXPECT_EQ(instancesInOrthanc(study), expectedInOrthanc(study));
    }
}

TEST_F(StoreEndToEndTest, AProcessKilledInARunLosesNothingAndSyncsEveryImageOnce)
{
    const struct {
        const char* name;
        UploadSettings uploads;
    } cases[] = {
        {"single, JPEG-LS", {.parallel = false, .batchEnabled = false, .maxConcurrent = 2, .batchSize = 1, .compressToLS = true}},
        {"parallel files", {.parallel = true, .batchEnabled = false, .maxConcurrent = 2, .batchSize = 1, .compressToLS = false}},
        {"parallel batches", {.parallel = true, .batchEnabled = true, .maxConcurrent = 2, .batchSize = 5, .compressToLS = false}},
        {"parallel batches, JPEG-LS", {.parallel = true, .batchEnabled = true, .maxConcurrent = 2, .batchSize = 5, .compressToLS = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = home.filePath(QStringLiteral("gateway-%1").arg(&c - cases));
        const QDir copies(QDir(folder).filePath(QStringLiteral("Documents/Orlun Data/.outgoing")));
        gateway.reset();   // one application object at a time
        gateway = std::make_unique<EndToEndGateway>(folder, logger);
        // Received while signed out: everything waits.
        NetworkSettings::setToken(std::nullopt);
        start(c.uploads);
        const Study study = makeStudy(studySize);
        send(study);
        ASSERT_TRUE(awaitRunEndingWith([&] { return imagesOf(study, SyncState::notSynced) == studySize; }));
        gateway.reset();
        NetworkSettings::setToken(QString::fromLatin1(CloudPeerEnvironment::orthanc().authorization()));

        qint64 syncedBeforeKill = 0;
        {
            UploadProcess first(folder);
            // Killed while uploading, after some results were recorded.
            ASSERT_TRUE(first.awaitEvents([](const QStringList& lines) {
                const qsizetype recorded = lines.indexOf(QStringLiteral("upload_result_recorded succeeded"));
                return recorded >= 0 && lines.indexOf(QStringLiteral("upload_attempt_started started"), recorded) > recorded;
            })) << qPrintable(first.lines().join(QLatin1Char('\n')));
            ASSERT_TRUE(first.kill());
            gateway = std::make_unique<EndToEndGateway>(folder, logger);
            syncedBeforeKill = imagesOf(study, SyncState::synced);
            EXPECT_GT(syncedBeforeKill, 0);
            EXPECT_LT(syncedBeforeKill, studySize);
            const qint64 inProgress = imagesOf(study, SyncState::inProgress);
            // Parallel requests start once their images are marked; a single file is sent while its
            // mark is saved, so a kill can come before the mark is on disk.
            if (c.uploads.parallel) {
                EXPECT_GT(inProgress, 0);
            }
            EXPECT_LE(inProgress, c.uploads.maxConcurrent * c.uploads.batchSize)
                << "every answered request was recorded: only those under way are sent again";
            EXPECT_EQ(syncedBeforeKill + inProgress + imagesOf(study, SyncState::notSynced), studySize)
                << "every image is synced, under way or waiting: none failed, none lost";
            gateway.reset();
        }

        UploadProcess second(folder);
        ASSERT_EQ(second.finish(), 0) << qPrintable(second.lines().join(QLatin1Char('\n')));
        EXPECT_EQ(second.lines().count(QStringLiteral("upload_result_recorded succeeded")), studySize - syncedBeforeKill)
            << "images synced before the kill are not sent again";
        EXPECT_EQ(second.lines().count(QStringLiteral("upload_result_recorded failed")), 0);

        EXPECT_TRUE(copies.entryList({QStringLiteral("jpegls-*")}, QDir::Files).isEmpty())
            << "the copies the killed process left are gone";
        gateway = std::make_unique<EndToEndGateway>(folder, logger);
        EXPECT_EQ(imagesOf(study), studySize);
        EXPECT_EQ(imagesOf(study, SyncState::synced), studySize);
        EXPECT_EQ(instancesInOrthanc(study), expectedInOrthanc(study));
    }
}
