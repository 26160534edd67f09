#include "KorDCMCore/Internal/PrivateTemporaryFolder.h"

#include "KorDCMCore/KorDCMErrors.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

mode_t modeOf(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status.st_mode & 07777;
}

// Points the system's temporary folder somewhere else for one test.
class TemporaryFolderOverride {
public:
    explicit TemporaryFolderOverride(const QString& path)
        : m_saved(qEnvironmentVariableIsSet("TMPDIR") ? std::optional<QByteArray>(qgetenv("TMPDIR")) : std::nullopt)
    {
        qputenv("TMPDIR", QFile::encodeName(path));
    }
    ~TemporaryFolderOverride()
    {
        if (m_saved)
            qputenv("TMPDIR", *m_saved);
        else
            qunsetenv("TMPDIR");
    }
    TemporaryFolderOverride(const TemporaryFolderOverride&) = delete;
    TemporaryFolderOverride& operator=(const TemporaryFolderOverride&) = delete;

private:
    std::optional<QByteArray> m_saved;
};

} // namespace

// One test: the folder is the process's own, made once and remembered.
TEST(PrivateTemporaryFolderTest, FilesArePrivateInAPrivateFolderMadeAnewWhenGoneOrOpenedOrRefusedWhenImpossible)
{
    TestHome home;
    const QString temporary = home.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    TemporaryFolderOverride override(temporary);
    const mode_t savedMask = ::umask(0);   // the folder and its files are private whatever the umask

    const QString first = PrivateTemporaryFolder::shared().createFile(QStringLiteral("a-"), QStringLiteral(".dcm"));
    const QString folder = QFileInfo(first).absolutePath();
    EXPECT_EQ(QFileInfo(folder).absolutePath(), temporary);
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(QStringLiteral("KorDCMCore-")));
    EXPECT_EQ(modeOf(folder), mode_t(0700));
    EXPECT_EQ(modeOf(first), mode_t(0600));
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith(QStringLiteral("a-")));
    EXPECT_TRUE(first.endsWith(QStringLiteral(".dcm")));

    // A folder someone opened up is left, and a new private one made.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    const QString second = PrivateTemporaryFolder::shared().createFile(QStringLiteral("b-"), QString());
    EXPECT_NE(QFileInfo(second).absolutePath(), folder);
    EXPECT_EQ(modeOf(QFileInfo(second).absolutePath()), mode_t(0700));

    // A folder that was removed is made again.
    ASSERT_TRUE(QDir(QFileInfo(second).absolutePath()).removeRecursively());
    const QString third = PrivateTemporaryFolder::shared().createFile(QStringLiteral("c-"), QString());
    EXPECT_TRUE(QFileInfo::exists(third));
    EXPECT_EQ(modeOf(QFileInfo(third).absolutePath()), mode_t(0700));

    // Where no folder can be made, the conversion's own error says so.
    ASSERT_TRUE(QDir(QFileInfo(third).absolutePath()).removeRecursively());
    const QString notAFolder = home.writeFile(QStringLiteral("tmp-file"), "not a folder");
    TemporaryFolderOverride intoAFile(notAFolder);
    try {
        PrivateTemporaryFolder::shared().createFile(QStringLiteral("d-"), QString());
        ADD_FAILURE() << "a file was made below a plain file";
    } catch (const DicomConversionError& error) {
        EXPECT_EQ(error.kind(), DicomConversionError::Kind::cannotWrite);
    }
    ::umask(savedMask);
}
