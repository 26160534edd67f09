#include "tests/support/ApiTestEnvironment.h"

#include "KorUtils/AppInfo.h"
#include "KorUtils/Bundle/BundleInfo.h"

#include <QJsonObject>

namespace {

SecretServiceSession* current = nullptr;

} // namespace

void ApiTestEnvironment::SetUp()
{
    m_home = std::make_unique<TestHome>();
    m_secretService = std::make_unique<SecretServiceSession>(m_home->filePath(QStringLiteral("keyring")));
    current = m_secretService.get();
    BundleInfo::setMain(BundleInfo(QJsonObject{{QStringLiteral("CFBundleIdentifier"), AppInfo::gatewayBundleIdentifier()}}));
}

void ApiTestEnvironment::TearDown()
{
    current = nullptr;
    m_secretService.reset();
    m_home.reset();
}

SecretServiceSession& ApiTestEnvironment::secretService()
{
    if (!current)
        qFatal("ApiTestEnvironment: no Secret Service; register the environment in this test file");
    return *current;
}
