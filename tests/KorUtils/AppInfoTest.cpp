/*
 * Tests that the app's identity, name and version texts follow the main bundle dictionary. Each
 * table case installs a dictionary with BundleInfo::setMain, then checks every accessor against
 * it. The other tests cover reading a bundle file that is missing or whose JSON is not an object,
 * and check that the file built beside the gateway executable holds the expected keys.
 */
#include "KorUtils/AppInfo.h"
#include "KorUtils/Bundle/BundleInfo.h"
#include "KorUtils/Version.h"

#include "tests/support/TestHome.h"

#include <QFile>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Builds a bundle dictionary from key and value pairs. A repeated key keeps its last value,
// because QJsonObject::insert replaces.
QJsonObject bundle(std::initializer_list<QPair<QString, QJsonValue>> values)
{
    QJsonObject object;
    for (const auto& [key, value] : values)
        object.insert(key, value);
    return object;
}

} // namespace

TEST(AppInfoTest, IdentityAndVersionFollowTheBundle)
{
    const QString gateway = AppInfo::gatewayBundleIdentifier();
    const QString viewer = AppInfo::brivelMDBundleIdentifier();
    // Missing keys read as "Unknown" for version and build, an empty display name, and app
    // brivelMx. The version text is "v", the version, then the build in parentheses: "2.0" and
    // "118" give "v2.0(118)". Only the exact viewer identifier gives brivelMD. Identifiers compare
    // with case, so the upper-cased gateway identifier matches neither app. Values of the wrong
    // JSON type count as absent.
    const struct {
        const char* name;
        QJsonObject info;
        bool isGateway;
        bool isViewer;
        AppInfo::App app;
        QString displayName;
        QString version;
        QString build;
        QString versionText;
    } cases[] = {
        {"no bundle information", {}, false, false, AppInfo::App::brivelMx, {}, "Unknown", "Unknown", "vUnknown(Unknown)"},
        {"the gateway",
         bundle({{"CFBundleIdentifier", gateway},
                 {"CFBundleDisplayName", "BrivelGateway"},
                 {"CFBundleShortVersionString", "2.0"},
                 {"CFBundleVersion", "118"}}),
         true, false, AppInfo::App::brivelMx, "BrivelGateway", "2.0", "118", "v2.0(118)"},
        {"the viewer", bundle({{"CFBundleIdentifier", viewer}, {"CFBundleShortVersionString", "1.4.2"}}), false, true,
         AppInfo::App::brivelMD, {}, "1.4.2", "Unknown", "v1.4.2(Unknown)"},
        {"identifier in other case", bundle({{"CFBundleIdentifier", gateway.toUpper()}}), false, false,
         AppInfo::App::brivelMx, {}, "Unknown", "Unknown", "vUnknown(Unknown)"},
        {"values of the wrong type",
         bundle({{"CFBundleDisplayName", 3}, {"CFBundleShortVersionString", true}, {"CFBundleVersion", 57}}), false,
         false, AppInfo::App::brivelMx, {}, "Unknown", "Unknown", "vUnknown(Unknown)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // setMain replaces the process-wide main bundle, so each case sees only its own dictionary
        // and none left by an earlier case.
        BundleInfo::setMain(BundleInfo(c.info));
        EXPECT_EQ(AppInfo::isBrivelGateway(), c.isGateway);
        EXPECT_EQ(AppInfo::isBrivelMD(), c.isViewer);
        EXPECT_EQ(AppInfo::app(), c.app);
        EXPECT_EQ(AppInfo::name(), c.displayName);
        EXPECT_EQ(AppInfo::version(), c.version);
        EXPECT_EQ(AppInfo::build(), c.build);
        EXPECT_EQ(Version::version(), c.versionText);
    }
    // The system name does not depend on the bundle, so it is checked once, after the cases.
    EXPECT_EQ(Version::systemName(), QStringLiteral("macOS"));
}

TEST(AppInfoTest, ABundleFileThatIsMissingOrBrokenReadsAsEmpty)
{
    TestHome home;
    const QString broken = home.filePath(QStringLiteral("Info.json"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A JSON array is valid JSON but not an object, so it reads as empty, just like the missing
    // file below.
    file.write("[\"not an object\"]");
    file.close();
    EXPECT_TRUE(BundleInfo::fromFile(broken).dictionary().isEmpty());
    EXPECT_TRUE(BundleInfo::fromFile(home.filePath(QStringLiteral("missing.json"))).dictionary().isEmpty());
}

TEST(AppInfoTest, TheBuiltApplicationCarriesItsBundleFile)
{
    // The file written next to the executable by the build, with the build-time defaults.
    const BundleInfo info = BundleInfo::fromFile(QStringLiteral(GATEWAY_BUNDLE_FILE));
    // GATEWAY_BUNDLE_FILE is a macro expanding to the file's path.
    EXPECT_EQ(info.identifier(), AppInfo::gatewayBundleIdentifier());
    EXPECT_TRUE(info.string(QStringLiteral("BRIVEL_URL")).has_value());
    // BRIVEL_URL only has to be present, while BRIVEL_CLOUD must be exactly "YES".
    EXPECT_EQ(info.string(QStringLiteral("BRIVEL_CLOUD")), QStringLiteral("YES"));
    EXPECT_TRUE(info.string(QStringLiteral("CFBundleShortVersionString")).has_value());
    EXPECT_TRUE(info.string(QStringLiteral("CFBundleVersion")).has_value());
}
