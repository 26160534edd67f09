/*
 * Checks that BundledDicomDictionary overrides DCMDICTPATH only when a dictionary file exists
 * under the home's .local/share/BrivelGateway, and otherwise leaves the variable as it was,
 * whether set or unset. The fixture records the variable before each test and restores or unsets
 * it in TearDown, so later tests see the process environment unchanged.
 */
#include "BrivelGateway/Shell/BundledDicomDictionary.h"

#include "tests/support/TestHome.h"

#include <QDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Keeps the process's DCMDICTPATH and puts it back after the test.
class BundledDicomDictionaryTest : public ::testing::Test {
protected:
    TestHome home;
    // Read when the fixture is built, before the test body changes the variable. An empty optional
    // means the variable was unset, so TearDown unsets it again rather than leaving an empty
    // value.
    std::optional<QByteArray> saved =
        qEnvironmentVariableIsSet("DCMDICTPATH") ? std::optional(qgetenv("DCMDICTPATH")) : std::nullopt;

    void TearDown() override
    {
        if (saved)
            qputenv("DCMDICTPATH", *saved);
        else
            qunsetenv("DCMDICTPATH");
    }
};

} // namespace

TEST_F(BundledDicomDictionaryTest, ABundledDictionaryReplacesTheInheritedPathAndNoneLeavesIt)
{
    qputenv("DCMDICTPATH", "/inherited/dicom.dic");
    EXPECT_EQ(BundledDicomDictionary::path(), std::nullopt);
    BundledDicomDictionary::use();
    EXPECT_EQ(qgetenv("DCMDICTPATH"), QByteArray("/inherited/dicom.dic")) << "nothing bundled: left as inherited";

    qunsetenv("DCMDICTPATH");
    BundledDicomDictionary::use();
    EXPECT_FALSE(qEnvironmentVariableIsSet("DCMDICTPATH")) << "nor set when it was not";

    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral(".local/share/BrivelGateway"))));
    const QString bundled = home.writeFile(QStringLiteral(".local/share/BrivelGateway/dicom.dic"), "# dictionary\n");
    qputenv("DCMDICTPATH", "/inherited/dicom.dic");
    EXPECT_EQ(BundledDicomDictionary::path(), bundled);
    BundledDicomDictionary::use();
    EXPECT_EQ(QString::fromLocal8Bit(qgetenv("DCMDICTPATH")), bundled);
}
