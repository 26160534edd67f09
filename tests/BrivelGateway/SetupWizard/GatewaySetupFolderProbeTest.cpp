/*
 * Tests the folder probe that decides whether a chosen incoming folder can be used. check returns
 * a FolderValidationResult holding the path, an access issue and a write issue, isUsableFolder
 * gives a plain yes or no, and probeFolderWritable tries a real write. Each test makes folders
 * inside a TestHome and sets their permissions. It then runs the probe either as the test's own
 * user or inside asUnprivilegedUser. SetUp first opens the home to others, so that only each
 * folder's own mode decides the outcome. Every test also checks that no file starting with
 * writeProbePrefix is left behind.
 */
#include "BrivelGateway/SetupWizard/GatewaySetupFolderProbe.h"

#include "tests/support/TestHome.h"
#include "tests/support/UnprivilegedUser.h"

#include <QDir>
#include <QFile>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace GatewaySetupFolderProbe;

namespace {

class GatewaySetupFolderProbeTest : public ::testing::Test {
protected:
    // Temporary home in which every test makes its folders; homeIsReachableUnprivileged and
    // leftovers both work from its path.
    TestHome home;

    void SetUp() override
    {
        // The unprivileged user must reach the folders inside the home.
        const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
            | QFile::ExeOther;
        // The owner keeps full rights, while others may read and enter but not write. A failed
        // ASSERT here is fatal in SetUp, so gtest does not run the test body.
        ASSERT_TRUE(QFile::setPermissions(home.path(), open));
    }
    // Whether the unprivileged user reaches the home at all (its parent folders may keep it out).
    bool homeIsReachableUnprivileged() const
    {
        bool reachable = false;
        // access with X_OK asks whether the home may be entered. It runs inside
        // asUnprivilegedUser, so the answer is that user's and not the test's.
        asUnprivilegedUser([&] { reachable = ::access(QFile::encodeName(home.path()).constData(), X_OK) == 0; });
        return reachable;
    }

    // The mode is applied only when a non-empty permission set is given; with the default empty
    // set the folder keeps whatever mode mkpath gave it. EXPECT is used because ASSERT cannot be
    // used in a function that returns a value.
    QString folder(const QString& name, QFile::Permissions permissions = {})
    {
        const QString path = home.filePath(name);
        EXPECT_TRUE(QDir().mkpath(path));
        if (permissions)
            QFile::setPermissions(path, permissions);
        return path;
    }
    // Probe files left behind in the folder.
    static QStringList leftovers(const QString& path)
    {
        // Matches the probe prefix followed by anything. Hidden and System are included so that a
        // dot-file or special probe file is still found.
        return QDir(path).entryList({writeProbePrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    }
};

} // namespace

TEST_F(GatewaySetupFolderProbeTest, AWritableFolderPassesAndKeepsNoProbeFile)
{
    const QString path = folder(QStringLiteral("incoming"));
    // A usable folder gives back its path with neither issue set.
    EXPECT_EQ(check(path), (FolderValidationResult{path, std::nullopt, std::nullopt}));
    EXPECT_TRUE(probeFolderWritable(path));
    EXPECT_TRUE(leftovers(path).isEmpty());
    // Stricter than leftovers: after both check and probeFolderWritable the folder must hold
    // nothing at all, whatever name a probe file used.
    EXPECT_TRUE(QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(GatewaySetupFolderProbeTest, AFolderThatIsGoneOrNoFolderCannotBeUsed)
{
    const QString file = home.filePath(QStringLiteral("a-file"));
    QFile made(file);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    // Three inputs that are not an existing folder: a path never made, a regular file and an empty
    // path. Each must give the access message and no write issue.
    for (const QString& path : {home.filePath(QStringLiteral("missing")), file, QString()}) {
        SCOPED_TRACE(path.toStdString());
        const FolderValidationResult result = check(path);
        EXPECT_EQ(result.bookmarkIssue, QStringLiteral("Could not create or validate a folder permission bookmark."));
        EXPECT_EQ(result.writeIssue, std::nullopt);
        EXPECT_FALSE(isUsableFolder(path));
    }
}

TEST_F(GatewaySetupFolderProbeTest, AFolderThisUserCannotEnterIsRefusedWithoutAProbe)
{
    // The test is skipped rather than failed here. If the home's parent folders keep the user out,
    // every path inside is unreachable and the test would measure that instead.
    if (!homeIsReachableUnprivileged())
        GTEST_SKIP() << "The temporary folder is out of an unprivileged user's reach here.";
    // Owner-only rights, so the other user cannot enter this folder.
    const QString path = folder(QStringLiteral("private"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    FolderValidationResult result;
    // Starts true so that a lambda which never ran cannot satisfy EXPECT_FALSE.
    bool usable = true;
    asUnprivilegedUser([&] {
        result = check(path);
        usable = isUsableFolder(path);
    });
    // A folder that cannot be entered is reported as an access issue, not a write issue, and no
    // probe file is created in it.
    EXPECT_EQ(result.bookmarkIssue, QStringLiteral("Could not access the selected folder with sandbox permissions."));
    EXPECT_EQ(result.writeIssue, std::nullopt);
    EXPECT_FALSE(usable);
    EXPECT_TRUE(leftovers(path).isEmpty());
}

TEST_F(GatewaySetupFolderProbeTest, AFolderThisUserCannotWriteFailsTheWriteProbe)
{
    if (!homeIsReachableUnprivileged())
        GTEST_SKIP() << "The temporary folder is out of an unprivileged user's reach here.";
    // Others may list and enter the folder but not write to it.
    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
    const QString path = folder(QStringLiteral("read-only"), readOnly);
    FolderValidationResult result;
    bool usable = true;
    asUnprivilegedUser([&] {
        result = check(path);
        usable = isUsableFolder(path);
    });
    // The folder can be entered, so only the write issue is set.
    EXPECT_EQ(result, (FolderValidationResult{path, std::nullopt,
                                              QStringLiteral("Selected folder is not writable. Choose a different folder or "
                                                             "restore defaults.")}));
    EXPECT_FALSE(usable);
    EXPECT_TRUE(leftovers(path).isEmpty());
}

TEST_F(GatewaySetupFolderProbeTest, AReadOnlyMountFailsTheWriteProbeEvenForRoot)
{
    // A read-only file system at the folder, in a mount namespace of the test's own.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "No mount namespace of the test's own can be made here.";
    const QString path = folder(QStringLiteral("mounted"));
    // A read-only tmpfs makes writes fail because of the file system, not file modes. A user
    // allowed to bypass modes is therefore still refused.
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", MS_RDONLY, "size=1m"), 0)
        << std::strerror(errno);
    EXPECT_EQ(check(path).writeIssue,
              QStringLiteral("Selected folder is not writable. Choose a different folder or restore defaults."));
    // The direct write probe must agree with the write issue from check.
    EXPECT_FALSE(probeFolderWritable(path));
    EXPECT_TRUE(leftovers(path).isEmpty());
    ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
}
