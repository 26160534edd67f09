/*
 * Checks that the single-instance lock lets only one holder have a lock file at a time and frees
 * it when that holder is destroyed. It also checks that the lock takes over a lock file whose
 * recorded process has ended. The second test makes such a file with a real QLockFile and then
 * rewrites its owner line.
 */
#include "BrivelGateway/App/SingleInstanceLock.h"

#include "tests/support/TestHome.h"

#include <QFile>
#include <QLockFile>
#include <QProcess>

#include <gtest/gtest.h>

TEST(SingleInstanceLockTest, OnlyOneHolderAtATimeAndTheLockIsFreedAfterwards)
{
    TestHome home;
    const QString path = SingleInstanceLock::defaultPath();
    EXPECT_TRUE(path.startsWith(home.path()));
    {
        auto first = SingleInstanceLock::acquire(path);
        ASSERT_TRUE(first);
        EXPECT_FALSE(SingleInstanceLock::acquire(path));
    }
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
    // Qt's processId reports 0 once no process is running, so the fallback keeps the owner line a
    // nonzero id.
    const qint64 deadPid = finished.processId() ? finished.processId() : 999999;
    {
        QLockFile real(path);
        ASSERT_TRUE(real.tryLock(0));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = file.readAll().split('\n');
        file.close();
        // QLockFile keeps the owner's pid on the first line, and unlock removes the file. The
        // WriteOnly open below writes the file back, now naming the ended process.
        lines[0] = QByteArray::number(deadPid);
        real.unlock();
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines.join('\n'));
    }
    EXPECT_TRUE(SingleInstanceLock::acquire(path));
}
