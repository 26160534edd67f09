/*
 * Starts, for the registration whose serves() is true, one HTTPS loopback server with a WebSocket
 * peer on it. It writes the server's "/cloud/" URL and version texts into the main bundle and
 * makes the shared session trust the test authority. The static accessors reach the live
 * registration through a file-level pointer. They stop the process when no registration is live.
 */
#include "tests/support/CloudTestEnvironment.h"

#include "BrivelAPI/Common/BrvSessionManager.h"
#include "BrivelAPI/Common/NetworkSettings.h"

#include "KorUtils/AppInfo.h"
#include "KorUtils/Bundle/BundleInfo.h"

#include <QJsonObject>

namespace {

CloudTestEnvironment* currentCloudEnvironment = nullptr;

// Stops the process when no registration has served in this process, or once TearDown has run.
CloudTestEnvironment& environment()
{
    if (!currentCloudEnvironment)
        qFatal("CloudTestEnvironment: register the environment in this test file");
    return *currentCloudEnvironment;
}

} // namespace

void CloudTestEnvironment::SetUp()
{
    ApiTestEnvironment::SetUp();
    if (!serves())
        return;
    m_server = std::make_unique<ApiTestServer>(TestCertificateAuthority::loopbackServer());
    // The push peer is built on the server, so it must be released first.
    m_pushPeer = std::make_unique<WebSocketTestPeer>(*m_server);
    BundleInfo::setMain(BundleInfo(QJsonObject{
        {QStringLiteral("CFBundleIdentifier"), AppInfo::gatewayBundleIdentifier()},
        {QStringLiteral("CFBundleShortVersionString"), shortVersion()},
        {QStringLiteral("CFBundleVersion"), buildNumber()},
        {QStringLiteral("BRIVEL_URL"), m_server->url(QStringLiteral("/cloud/")).toString()},
    }));
    // Checks that NetworkSettings derives its base URL from the bundle just set. A URL derived
    // earlier would point elsewhere, so the process stops instead.
    if (NetworkSettings::baseUrl() != m_server->url(QStringLiteral("/cloud/")))
        qFatal("CloudTestEnvironment: the base URL was formed before the test server existed");
    // Lets the session verify the server's certificate, which the shared authority issued.
    BrvSessionManager::shared().addCaCertificates({TestCertificateAuthority::shared().caCertificate()});
    currentCloudEnvironment = this;
}

void CloudTestEnvironment::TearDown()
{
    if (!serves())
        return;
    currentCloudEnvironment = nullptr;
    m_pushPeer.reset();
    m_server.reset();
    ApiTestEnvironment::TearDown();
}

ApiTestServer& CloudTestEnvironment::server()
{
    return *environment().m_server;
}

WebSocketTestPeer& CloudTestEnvironment::pushPeer()
{
    return *environment().m_pushPeer;
}

// Needs no registered environment, unlike server() and pushPeer().
TestCertificateAuthority& CloudTestEnvironment::authority()
{
    return TestCertificateAuthority::shared();
}
