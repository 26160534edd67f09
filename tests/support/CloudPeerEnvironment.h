#pragma once

#include "tests/support/ApiTestEnvironment.h"
#include "tests/support/ApiTestServer.h"
#include "tests/support/OrthancPeer.h"

#include <QUrl>

#include <memory>

// What a test process of the cloud client needs (ApiTestEnvironment) and the one peer it talks to,
// named as the bundle's "BRIVEL_URL" before the first request: the loopback test server (base URL
// <server>/cloud/) or Orthanc (its DICOMweb root; the process must run through PrivateNetworkRun).
// Register it once per test file, instead of ApiTestEnvironment:
//     const auto* const fooTestEnvironment =
//         ::testing::AddGlobalTestEnvironment(new CloudPeerEnvironment(CloudPeerEnvironment::Peer::testServer));
class CloudPeerEnvironment : public ApiTestEnvironment {
public:
    enum class Peer { testServer, orthanc };

    explicit CloudPeerEnvironment(Peer peer) : m_peer(peer) {}
    void SetUp() override;
    void TearDown() override;

    static QUrl baseUrl();
    static ApiTestServer& server();   // with Peer::testServer
    static OrthancPeer& orthanc();    // with Peer::orthanc

private:
    Peer m_peer;
    std::unique_ptr<ApiTestServer> m_server;
    std::unique_ptr<OrthancPeer> m_orthanc;
};
