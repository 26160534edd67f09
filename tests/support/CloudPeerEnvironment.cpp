/*
 * Sets up one peer for a test process, either a loopback ApiTestServer or an OrthancPeer, and
 * writes its base URL into the main bundle as "BRIVEL_URL". Only a registration whose serves() is
 * true creates a peer. That registration records itself and the URL in file-level variables, which
 * the static accessors read. TearDown clears that record before it releases the peer.
 */
#include "tests/support/CloudPeerEnvironment.h"

#include "KorUtils/AppInfo.h"
#include "KorUtils/Bundle/BundleInfo.h"

#include <QJsonObject>

namespace {

// Set only by the registration that serves. Other registrations compare their peer with it, and
// server() and orthanc() read through it.
CloudPeerEnvironment* currentPeerEnvironment = nullptr;
QUrl currentBaseUrl;

} // namespace

void CloudPeerEnvironment::SetUp()
{
    ApiTestEnvironment::SetUp();
    // A registration that does not serve only checks that it names the same peer as the serving
    // one. The check can only run once the serving registration's SetUp has run.
    if (!serves()) {
        if (currentPeerEnvironment && currentPeerEnvironment->m_peer != m_peer)
            qFatal("CloudPeerEnvironment: the test files of one program register different peers");
        return;
    }
    if (m_peer == Peer::testServer) {
        m_server = std::make_unique<ApiTestServer>();
        currentBaseUrl = m_server->url(QStringLiteral("/cloud/"));
    } else {
        m_orthanc = std::make_unique<OrthancPeer>();
        currentBaseUrl = m_orthanc->dicomWebRoot();
    }
    currentPeerEnvironment = this;
    BundleInfo::setMain(BundleInfo(QJsonObject{{QStringLiteral("CFBundleIdentifier"), AppInfo::gatewayBundleIdentifier()},
                                               {QStringLiteral("BRIVEL_URL"), currentBaseUrl.toString()}}));
}

void CloudPeerEnvironment::TearDown()
{
    if (!serves())
        return;
    // Cleared before the peers are destroyed, so that server() and orthanc() stop the process
    // instead of returning a destroyed object.
    currentPeerEnvironment = nullptr;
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
    if (!currentPeerEnvironment || !currentPeerEnvironment->m_server)
        qFatal("CloudPeerEnvironment: no test server; register the environment with Peer::testServer");
    return *currentPeerEnvironment->m_server;
}

OrthancPeer& CloudPeerEnvironment::orthanc()
{
    if (!currentPeerEnvironment || !currentPeerEnvironment->m_orthanc)
        qFatal("CloudPeerEnvironment: no Orthanc; register the environment with Peer::orthanc");
    return *currentPeerEnvironment->m_orthanc;
}
