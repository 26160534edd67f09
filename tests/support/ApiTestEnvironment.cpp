/*
 * Sets up, once per test program, a private home directory, a Secret Service session with its
 * keyring under that home, and a main bundle identity carrying the gateway's identifier. Two
 * file-scope pointers let the first environment set up serve every test file, and let the static
 * secretService() reach that session.
 */
#include "tests/support/ApiTestEnvironment.h"

#include "KorUtils/AppInfo.h"
#include "KorUtils/Bundle/BundleInfo.h"

#include <QJsonObject>

#include <typeinfo>

namespace {

SecretServiceSession* currentSecretService = nullptr;
const ApiTestEnvironment* serving = nullptr;

} // namespace

void ApiTestEnvironment::SetUp()
{
    if (serving) {
        // Only the first environment does any setup, so a second environment of another kind would
        // silently lose its own setup; this check stops the program instead.
        if (typeid(*serving) != typeid(*this))
            qFatal("ApiTestEnvironment: the test files of one program register different environments");
        return;
    }
    serving = this;
    m_serves = true;
    m_home = std::make_unique<TestHome>();
    m_secretService = std::make_unique<SecretServiceSession>(m_home->filePath(QStringLiteral("keyring")));
    currentSecretService = m_secretService.get();
    BundleInfo::setMain(BundleInfo(QJsonObject{{QStringLiteral("CFBundleIdentifier"), AppInfo::gatewayBundleIdentifier()}}));
}

void ApiTestEnvironment::TearDown()
{
    // An idle environment owns nothing, and it must not clear the shared pointers that the serving
    // one set.
    if (!m_serves)
        return;
    serving = nullptr;
    m_serves = false;
    currentSecretService = nullptr;
    m_secretService.reset();
    m_home.reset();
}

SecretServiceSession& ApiTestEnvironment::secretService()
{
    if (!currentSecretService)
        qFatal("ApiTestEnvironment: no Secret Service; register the environment in this test file");
    return *currentSecretService;
}
