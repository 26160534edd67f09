#include "tests/support/CloudPeerEnvironment.h"

#include "KorUtils/AppInfo.h"
#include "KorUtils/Bundle/BundleInfo.h"

#include <QJsonObject>

namespace {

CloudPeerEnvironment* current = nullptr;
QUrl currentBaseUrl;

} // namespace

void CloudPeerEnvironment::SetUp()
{
    ApiTestEnvironment::SetUp();
    if (m_peer == Peer::testServer) {
        m_server = std::make_unique<ApiTestServer>();
        currentBaseUrl = m_server->url(QStringLiteral("/cloud/"));
    } else {
        m_orthanc = std::make_unique<OrthancPeer>();
        currentBaseUrl = m_orthanc->dicomWebRoot();
    }
    current = this;
    BundleInfo::setMain(BundleInfo(QJsonObject{{QStringLiteral("CFBundleIdentifier"), AppInfo::gatewayBundleIdentifier()},
                                               {QStringLiteral("BRIVEL_URL"), currentBaseUrl.toString()}}));
}

void CloudPeerEnvironment::TearDown()
{
    current = nullptr;
    m_orthanc.reset();
    m_server.reset();
    ApiTestEnvironment::TearDown();
}

QUrl CloudPeerEnvironment::baseUrl()
{
    return currentBaseUrl;
}

ApiTestServer& CloudPeerEnvironment::server()
{
    if (!current || !current->m_server)
        qFatal("CloudPeerEnvironment: no test server; register the environment with Peer::testServer");
    return *current->m_server;
}

OrthancPeer& CloudPeerEnvironment::orthanc()
{
    if (!current || !current->m_orthanc)
        qFatal("CloudPeerEnvironment: no Orthanc; register the environment with Peer::orthanc");
    return *current->m_orthanc;
}
