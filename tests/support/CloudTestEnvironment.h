#pragma once

#include "tests/support/ApiTestEnvironment.h"
#include "tests/support/ApiTestServer.h"
#include "tests/support/TestCertificateAuthority.h"
#include "tests/support/WebSocketTestPeer.h"

#include <QUrl>

#include <memory>

// A loopback cloud for the endpoint tests of one test process, on top of ApiTestEnvironment: an
// HTTPS test server whose certificate comes from the process's test authority, which the shared session trusts,
// a WebSocket peer on the same port, and the bundle's base URL pointed at it with the path prefix
// "/cloud/". The base URL is formed once per process, so one server serves every test of a program.
// Register it once per test file:
//     const auto* const fooTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);
class CloudTestEnvironment : public ApiTestEnvironment {
public:
    void SetUp() override;
    void TearDown() override;

    static ApiTestServer& server();
    static WebSocketTestPeer& pushPeer();
    static TestCertificateAuthority& authority();

    static QString shortVersion() { return QStringLiteral("2.3.4"); }   // the bundle's version texts
    static QString buildNumber() { return QStringLiteral("57"); }

private:
    std::unique_ptr<ApiTestServer> m_server;
    std::unique_ptr<WebSocketTestPeer> m_pushPeer;
};
