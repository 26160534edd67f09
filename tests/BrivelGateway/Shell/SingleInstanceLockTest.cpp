/*
 * Checks SingleInstanceLock, which guards an instance with a lock file in its data folder and a
 * second lock inside the local storage folder. Tests cover exclusion and release, and taking over
 * a lock whose process died. They also cover refusing a second instance that differs only in its
 * data folder, and private modes under any umask. Folders where mode changes fail are covered too,
 * as is the FolderError, with its message, for storage that cannot be written. Each test makes its
 * own TestHome, so default paths land in fresh folders.
 */
#include "BrivelGateway/Shell/SingleInstanceLock.h"

#include "tests/support/TestHome.h"
#include "tests/support/WithoutModeChanges.h"

#include "BrivelGateway/LocalStore/LocalStorageArea.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace {

int permissionsOf(const QString& path)
{
    struct stat status {};
    // lstat reports a symlink as itself. The 07777 mask keeps the permission, setuid, setgid and
    // sticky bits and drops the file type. A failed lstat fails the test and returns 0 from the
    // zeroed struct.
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return int(status.st_mode & 07777);
}

} // namespace

TEST(SingleInstanceLockTest, OnlyOneHolderAtATimeAndTheLockIsFreedAfterwards)
{
    TestHome home;
    const QString path = SingleInstanceLock::defaultPath();
    EXPECT_TRUE(path.startsWith(home.path()));
    {
        // acquire returns an empty pointer while another holder has the lock.
        auto first = SingleInstanceLock::acquire(path);
        ASSERT_TRUE(first);
        EXPECT_FALSE(SingleInstanceLock::acquire(path));
    }
    // Leaving the scope destroyed the first holder, which freed the lock.
    EXPECT_TRUE(SingleInstanceLock::acquire(path));
}

TEST(SingleInstanceLockTest, ALockLeftByADeadProcessIsTakenOver)
{
    TestHome home;
    const QString path = home.filePath(QStringLiteral("app.lock"));
    // A lock file naming a process that has ended.
    QProcess finished;
    finished.start(QStringLiteral("/bin/true"));
    ASSERT_TRUE(finished.waitForFinished());
    // Uses 999999 when processId() gives 0 for the ended process.
    const qint64 deadPid = finished.processId() ? finished.processId() : 999999;
    {
        // A real QLockFile writes the file in its own format, whose first line is then replaced
        // with the dead pid.
        QLockFile real(path);
        ASSERT_TRUE(real.tryLock(0));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = file.readAll().split('\n');
        file.close();
        lines[0] = QByteArray::number(deadPid);
        // unlock removes the file. Reopening it for writing recreates it with the edited lines,
        // leaving a lock file whose holder is gone.
        real.unlock();
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines.join('\n'));
    }
    EXPECT_TRUE(SingleInstanceLock::acquire(path));
}

TEST(SingleInstanceLockTest, InstancesWithTheirOwnDataFoldersStillCannotShareTheStorageFolder)
{
    TestHome home;
    const QString storage = LocalStorageArea::defaultStorageRoot();
    const QString firstPath = SingleInstanceLock::defaultPath();
    auto first = SingleInstanceLock::acquire();
    ASSERT_TRUE(first);

    // A second instance started with a data folder of its own, beside the same Documents folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("other-data"))));
    const QString secondPath = SingleInstanceLock::defaultPath();
    ASSERT_NE(secondPath, firstPath);
    ASSERT_EQ(LocalStorageArea::defaultStorageRoot(), storage);
    // The storage folder's lock still refuses it.
    EXPECT_FALSE(SingleInstanceLock::acquire());
    // What the refused attempt took is let go again.
    EXPECT_TRUE(SingleInstanceLock::acquire(secondPath, home.filePath(QStringLiteral("other storage"))));

    first.reset();
    // The temporary lock dies at the end of this statement, so by the next line its storage lock
    // file must be removed.
    EXPECT_TRUE(SingleInstanceLock::acquire());
    EXPECT_FALSE(QFileInfo::exists(storage + QLatin1Char('/') + SingleInstanceLock::storageLockName));
}

TEST(SingleInstanceLockTest, LockFilesAndTheirFoldersArePrivateWhateverTheUmask)
{
    TestHome home;
    const QString path = home.filePath(QStringLiteral("data/BrivelGateway/BrivelGateway.lock"));
    const QString storage = home.filePath(QStringLiteral("Documents/Orlun Data"));
    // Under umask 0, private modes can only come from the lock code; the umask is restored right
    // after.
    const mode_t savedUmask = ::umask(0);
    auto lock = SingleInstanceLock::acquire(path, storage);
    ::umask(savedUmask);
    ASSERT_TRUE(lock);
    EXPECT_EQ(permissionsOf(path), 0600);
    EXPECT_EQ(permissionsOf(QFileInfo(path).path()), 0700);
    EXPECT_EQ(permissionsOf(storage + QLatin1Char('/') + SingleInstanceLock::storageLockName), 0600);
    EXPECT_EQ(permissionsOf(storage), 0700);
}

TEST(SingleInstanceLockTest, FoldersThatKeepNoModesStillHoldTheLock)
{
    TestHome home;
    const QString path = home.filePath(QStringLiteral("data/BrivelGateway/BrivelGateway.lock"));
    const QString storage = home.filePath(QStringLiteral("Documents/Orlun Data"));
    std::unique_ptr<SingleInstanceLock> lock;
    // Both folders are still made, and the lock taken, while withoutModeChanges wraps the call
    // with EPERM.
    withoutModeChanges(EPERM, [&] { lock = SingleInstanceLock::acquire(path, storage); });
    ASSERT_TRUE(lock);
    // The lock still excludes a second holder of the same paths.
    EXPECT_FALSE(SingleInstanceLock::acquire(path, storage));
}

TEST(SingleInstanceLockTest, AStorageFolderThatCannotBeWrittenIsNoSecondInstance)
{
    TestHome home;
    const QString storage = home.filePath(QStringLiteral("Documents/Orlun Data"));
    const QString lockPath = home.filePath(QStringLiteral("data/app.lock"));
    // A read-only file system at the storage folder (even root cannot write it), in a mount
    // namespace of the test's own.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "No mount namespace of the test's own can be made here.";
    // Only reached in a namespace of its own whose "/" was made private and recursive, so the
    // mount below stays out of the rest of the system.
    ASSERT_TRUE(QDir().mkpath(storage));
    // A read-only tmpfs means even root cannot write there.
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(storage).constData(), "tmpfs", MS_RDONLY, "size=1m"), 0)
        << std::strerror(errno);
    try {
        const auto lock = SingleInstanceLock::acquire(lockPath, storage);
        // acquire returned instead of throwing, whether or not it held the lock.
        ADD_FAILURE() << "acquired, or taken for a second instance: " << (lock ? "held" : "none");
    } catch (const SingleInstanceLock::FolderError& error) {
        EXPECT_EQ(error.folder(), storage);
        EXPECT_EQ(QString::fromUtf8(error.what()),
                  QStringLiteral("The folder \"%1\" cannot be written: it is on a read-only file system.").arg(storage));
    }
    ::umount2(QFile::encodeName(storage).constData(), MNT_DETACH);

    // A folder the user may not write (made so for root too by taking the folder's place with a file).
    const QString missing = home.filePath(QStringLiteral("not-a-folder/Orlun Data"));
    // A file in place of the parent folder makes the folder impossible to create, for root too.
    home.writeFile(QStringLiteral("not-a-folder"), "a file where a folder should be");
    try {
        SingleInstanceLock::acquire(lockPath, missing);
        ADD_FAILURE() << "no error";
    } catch (const SingleInstanceLock::FolderError& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()),
                  QStringLiteral("The folder \"%1\" cannot be written: it does not exist and cannot be made.").arg(missing));
    }
    // A writable folder still works after both failures, so neither left a lock behind.
    EXPECT_TRUE(SingleInstanceLock::acquire(lockPath, home.filePath(QStringLiteral("writable"))));
}
