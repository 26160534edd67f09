#include "tests/screens/ScreenFixture.h"

#include "BrivelGateway/Receive/StoreListenerService.h"
#include "BrivelGateway/Settings/DCMListenerSettings.h"
#include "BrivelAPI/Common/BrivelAPI.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Websocket/BrvWebSocketManager.h"
#include "tests/support/SignedInAccount.h"

#include <QDir>
#include <QFile>

ScreenFixture::ScreenFixture()
{
    m_cloud.SetUp();
    GatewayApplication::Options options;
    options.defaultsPath = m_home.filePath(QStringLiteral("defaults.json"));
    options.databasePath = m_home.filePath(QStringLiteral("data/BrivelGateway.sqlite"));
    options.storageRoot = m_home.filePath(QStringLiteral("Orlun Data"));
    options.logger = &m_logger;
    options.announceOnNetwork = false;
    m_application = std::make_unique<GatewayApplication>(std::move(options));
    m_application->store().listenerService().setBindAddress(QStringLiteral("127.0.0.1"));
    DCMListenerSettings listener = DCMListenerSettings::defaults();
    listener.port = 0;   // a port of the system's choosing
    listener.isEnabled = false;
    listener.advertiseWithBonjour = false;
    Settings::saveListenerSettings(listener, m_application->defaults());
    recordImages(recordedImages);
    m_replies.insert(ping, ScriptedReply::json(200, "{}"));
    CloudTestEnvironment::server().setHandler(
        [this](const RecordedRequest& request) { return m_replies.value(request.target, ScriptedReply::json(404, "{}")); });
}

ScreenFixture::~ScreenFixture()
{
    m_application->store().listenerService().stopListening();
    m_application.reset();
    BrivelAPI::webSocketManager()->stop();
    CloudTestEnvironment::server().setHandler({});
    m_cloud.TearDown();
}

void ScreenFixture::recordImages(int count)
{
    const QString folder = m_home.filePath(QStringLiteral("Orlun Data/screens"));
    QDir().mkpath(folder);
    QList<ParsedDicomFile> files;
    for (int index = 0; index < count; ++index) {
        ParsedDicomFile file;
        file.patientUID = QStringLiteral("SCREENS-1");
        file.studyID = QStringLiteral("2.25.1");
        file.seriesID = QStringLiteral("2.25.1.%1").arg(index / 100);
        file.seriesInstanceUID = file.seriesID;
        file.sopUID = QStringLiteral("2.25.1.%1.%2").arg(index / 100).arg(index);
        file.filePath = QDir(folder).filePath(QString::number(index));
        QFile stored(file.filePath);
        if (!stored.open(QIODevice::WriteOnly))
            qFatal("ScreenFixture: cannot write a stored file");
        file.modality = QStringLiteral("CT");
        file.imageID = index + 1;
        file.hasDICOM = true;
        files << file;
    }
    m_application->database().storeDicomElements(files);
}

void ScreenFixture::signIn(const std::optional<QString>& workplace)
{
    if (!workplace) {
        NetworkSettings::setToken(std::nullopt);
        return;
    }
    signInAsUser42(m_replies, workplace);
}

void ScreenFixture::completeSetup()
{
    m_application->settings().gatewaySetupCompleted = true;
    m_application->settings().gatewaySetupVersion = 1;
}
