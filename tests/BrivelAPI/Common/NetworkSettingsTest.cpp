/*
 * Tests how the token and user id are kept in the system keyring through the test secret service
 * set up by ApiTestEnvironment. Values are written as JSON under key names chosen from the main
 * bundle identifier, cached by the keychain, and read back as nullopt when missing or of the wrong
 * form. Two further tests start a separate probe executable with its own environment. One cuts the
 * probe off from the keyring and checks that the token appears neither in its output nor in any
 * file. The other checks how the base URL is chosen from a bundle file.
 */
#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/Common/BrvKeychain.h"
#include "BrivelAPI/Common/NetworkSettings.h"

#include "KorUtils/AppInfo.h"
#include "KorUtils/Bundle/BundleInfo.h"

#include "tests/support/ApiTestEnvironment.h"
#include "tests/support/TestHome.h"

#include <QDirIterator>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Registered at static initialisation so gtest sets up the keyring environment before the first
// test runs; gtest takes ownership of the environment object.
const auto* const networkSettingsTestEnvironment = ::testing::AddGlobalTestEnvironment(new ApiTestEnvironment);

// Installs a main bundle holding only this identifier, which decides the key names NetworkSettings
// reads and writes.
void beTheApplication(const QString& identifier)
{
    BundleInfo::setMain(BundleInfo(QJsonObject{{QStringLiteral("CFBundleIdentifier"), identifier}}));
}

// Asks the test secret service directly, not the keychain, so a test sees the exact bytes stored
// under a key.
std::optional<QByteArray> storedItem(const QString& key)
{
    return ApiTestEnvironment::secretService().lookup(
        {{QStringLiteral("user"), key}, {QStringLiteral("server"), BrvKeychain::serviceName()}});
}

struct ProbeResult {
    int exitCode = -1;
    QString output;
};

// Starts the executable named by the BRIVEL_API_PROBE build definition and waits up to 60 seconds.
// Standard output and standard error are joined so a test can search both at once.
ProbeResult runProbe(const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(BRIVEL_API_PROBE), arguments);
    probe.waitForFinished(60000);
    return {probe.exitCode(), QString::fromUtf8(probe.readAllStandardOutput() + probe.readAllStandardError())};
}

// The probe's answer is expected as the final line after any log lines; trimming first drops a
// trailing newline that would otherwise leave an empty last line.
QString lastLine(const QString& output)
{
    const QStringList lines = output.trimmed().split(QLatin1Char('\n'));
    return lines.last();
}

class NetworkSettingsTest : public ::testing::Test {
protected:
    // Each test starts as the gateway application with both items written as none, so no value
    // from an earlier test carries into it.
    void SetUp() override
    {
        beTheApplication(AppInfo::gatewayBundleIdentifier());
        NetworkSettings::setToken(std::nullopt);
        NetworkSettings::setUserId(std::nullopt);
    }
};

} // namespace

TEST_F(NetworkSettingsTest, NothingStoredReadsNone)
{
    beTheApplication(QStringLiteral("com.example.never-stored"));
    EXPECT_EQ(NetworkSettings::token(), std::nullopt);
    EXPECT_EQ(NetworkSettings::userId(), std::nullopt);
}

TEST_F(NetworkSettingsTest, TokenComesBackUnchangedAndIsKeptAsJsonInTheKeyring)
{
    // The stored bytes are the token's JSON text: quotes and backslashes are escaped and each
    // slash is written as \/. Non-ASCII stays raw UTF-8. For example, a/b+c== is stored as
    // "a\/b+c==". No scheme word is added or removed.
    const struct {
        const char* name;
        QString token;
        QByteArray stored;
    } cases[] = {
        {"plain", QStringLiteral("abc.def.ghi"), R"("abc.def.ghi")"},
        {"slashes written escaped", QStringLiteral("a/b+c=="), R"("a\/b+c==")"},
        {"quotes and backslash", QStringLiteral("say \"hi\" \\ bye"), R"("say \"hi\" \\ bye")"},
        {"a backslash before a slash", QStringLiteral("x\\/y"), R"("x\\\/y")"},
        {"scheme word kept", QStringLiteral("Bearer eyJ0"), R"("Bearer eyJ0")"},
        {"non-ASCII", QStringLiteral("tök€n"), QStringLiteral("\"tök€n\"").toUtf8()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkSettings::setToken(c.token);
        EXPECT_EQ(NetworkSettings::token(), c.token);
        EXPECT_EQ(storedItem(QStringLiteral("BrvGatewayUserToken")), c.stored);
        BrvKeychain::shared().clearCache();   // read back from the keyring itself
        EXPECT_EQ(NetworkSettings::token(), c.token);
    }
}

TEST_F(NetworkSettingsTest, NoneIsStoredAsNullNotDeleted)
{
    // A user id is stored as a bare JSON number, for example 4711 as the four bytes 4711.
    NetworkSettings::setUserId(4711);
    EXPECT_EQ(storedItem(QStringLiteral("BrvGatewayUserId")), "4711");
    EXPECT_EQ(NetworkSettings::userId(), 4711);

    // Clearing writes the JSON literal null instead of deleting the item, so storedItem still
    // finds bytes.
    NetworkSettings::setUserId(std::nullopt);
    EXPECT_EQ(storedItem(QStringLiteral("BrvGatewayUserId")), "null");
    EXPECT_EQ(NetworkSettings::userId(), std::nullopt);
}

TEST_F(NetworkSettingsTest, AStoredValueOfTheWrongFormReadsNone)
{
    // Each case writes raw bytes straight into the keyring, bypassing NetworkSettings, then clears
    // the cache so the next read goes to the keyring. Both reads must give nullopt: the token must
    // be a JSON string and the user id a single JSON integer. The key a case does not touch still
    // holds null from SetUp.
    const struct {
        const char* name;
        QString key;
        QByteArray stored;
    } cases[] = {
        {"a number under the token", QStringLiteral("BrvGatewayUserToken"), "42"},
        {"no JSON under the token", QStringLiteral("BrvGatewayUserToken"), "abc"},
        {"a text under the user id", QStringLiteral("BrvGatewayUserId"), R"("42")"},
        {"a fraction under the user id", QStringLiteral("BrvGatewayUserId"), "4.5"},
        {"two values", QStringLiteral("BrvGatewayUserId"), "1 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ApiTestEnvironment::secretService().store(
            {{QStringLiteral("user"), c.key}, {QStringLiteral("server"), BrvKeychain::serviceName()}}, c.stored));
        BrvKeychain::shared().clearCache();
        EXPECT_EQ(NetworkSettings::token(), std::nullopt);
        EXPECT_EQ(NetworkSettings::userId(), std::nullopt);
    }
}

TEST_F(NetworkSettingsTest, EachApplicationOfTheFamilyKeepsItsOwnItems)
{
    // The gateway and MD identifiers have their own key names; any other identifier uses
    // BrvUserToken and BrvUserId. All three are written before any is read, so a write landing on
    // another application's item would show. tokenKey.size() gives each a distinct user id: 19, 14
    // and 12.
    const struct {
        QString identifier;
        QString tokenKey;
        QString userIdKey;
    } applications[] = {
        {AppInfo::gatewayBundleIdentifier(), QStringLiteral("BrvGatewayUserToken"), QStringLiteral("BrvGatewayUserId")},
        {AppInfo::brivelMDBundleIdentifier(), QStringLiteral("BrvUserTokenMD"), QStringLiteral("BrvUserIdMD")},
        {QStringLiteral("com.example.sibling"), QStringLiteral("BrvUserToken"), QStringLiteral("BrvUserId")},
    };
    for (const auto& application : applications) {
        beTheApplication(application.identifier);
        EXPECT_EQ(NetworkSettings::tokenKey(), application.tokenKey);
        EXPECT_EQ(NetworkSettings::userIdKey(), application.userIdKey);
        NetworkSettings::setToken(QStringLiteral("token of ") + application.identifier);
        NetworkSettings::setUserId(application.tokenKey.size());
    }
    for (const auto& application : applications) {
        SCOPED_TRACE(application.identifier.toStdString());
        beTheApplication(application.identifier);
        EXPECT_EQ(NetworkSettings::token(), QStringLiteral("token of ") + application.identifier);
        EXPECT_EQ(NetworkSettings::userId(), application.tokenKey.size());
    }
}

// Eight threads read 200 times each while the main thread switches the token from first to second.
// Any other result, such as nullopt or a mixed value, counts as unexpected.
TEST_F(NetworkSettingsTest, ReadsFromManyThreadsSeeOneOfTheWrittenValues)
{
    NetworkSettings::setToken(QStringLiteral("first"));
    std::atomic<int> unexpected = 0;
    std::vector<std::thread> readers;
    for (int reader = 0; reader < 8; ++reader) {
        readers.emplace_back([&] {
            for (int read = 0; read < 200; ++read) {
                const std::optional<QString> token = NetworkSettings::token();
                if (token != QStringLiteral("first") && token != QStringLiteral("second"))
                    ++unexpected;
            }
        });
    }
    NetworkSettings::setToken(QStringLiteral("second"));
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(unexpected, 0);
    EXPECT_EQ(NetworkSettings::token(), QStringLiteral("second"));
}

TEST(NetworkSettingsProcessTest, AFailedKeyringWriteIsReportedAndNothingIsWrittenInPlaintext)
{
    // The session bus address points at a path inside the test home where no bus is listening, and
    // DISPLAY is removed, so the probe cannot reach a keyring.
    TestHome home;
    QProcessEnvironment probeEnvironment = QProcessEnvironment::systemEnvironment();
    probeEnvironment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                            QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus-here")));
    probeEnvironment.remove(QStringLiteral("DISPLAY"));

    const ProbeResult result = runProbe({QStringLiteral("store-token"), QStringLiteral("secret-token-value")}, probeEnvironment);

    // A refused write is not a crash: the probe must exit with 0 and print the refusal message as
    // its last line.
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    EXPECT_EQ(lastLine(result.output), QStringLiteral("refused: The credentials could not be saved in the system keyring."));
    EXPECT_FALSE(result.output.contains(QStringLiteral("secret-token-value")));
    // Hidden files and subdirectories are searched too, so a settings or cache file anywhere under
    // the home holding the token would fail the test.
    QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("secret-token-value")) << file.fileName().toStdString();
    }
}

TEST(NetworkSettingsProcessTest, TheBaseUrlComesOnceFromTheBundleElseTheBuiltInAddress)
{
    TestHome home;
    // Each case runs its own probe process, passing a bundle file path only when the case has
    // bundle bytes. A missing file, a missing BRIVEL_URL or a non-text value gives the built-in
    // address. A value that is not a URL, or is not http, makes the probe print invalid.
    const struct {
        const char* name;
        QByteArray bundle;
        QString expected;
    } cases[] = {
        {"no bundle file", {}, NetworkSettings::builtInBaseUrl().toString()},
        {"no BRIVEL_URL", R"({"CFBundleIdentifier": "x"})", NetworkSettings::builtInBaseUrl().toString()},
        {"BRIVEL_URL not a text", R"({"BRIVEL_URL": 5})", NetworkSettings::builtInBaseUrl().toString()},
        {"a loopback server", R"({"BRIVEL_URL": "http://127.0.0.1:8123/cloud/"})", QStringLiteral("http://127.0.0.1:8123/cloud/")},
        {"not a URL", R"({"BRIVEL_URL": "::not a url"})", QStringLiteral("invalid")},
        {"not http", R"({"BRIVEL_URL": "ftp://cloud.example/"})", QStringLiteral("invalid")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList arguments{QStringLiteral("base-url")};
        if (!c.bundle.isEmpty()) {
            QFile file(home.filePath(QStringLiteral("Info.json")));
            // Truncate keeps a shorter bundle from leaving bytes of the previous case behind.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.bundle);
            arguments << file.fileName();
        }
        const ProbeResult result = runProbe(arguments, QProcessEnvironment::systemEnvironment());
        EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
        EXPECT_EQ(lastLine(result.output), c.expected);
    }
    // The built-in address itself must use https.
    EXPECT_EQ(NetworkSettings::builtInBaseUrl().scheme(), QStringLiteral("https"));
}
