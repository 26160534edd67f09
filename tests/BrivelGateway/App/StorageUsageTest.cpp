/*
 * Tests StorageUsage, which measures a storage root's used and available bytes off the calling
 * thread and reports through changed and storageUsageRefreshed. Each test passes a root provider,
 * and some also pass a stored-bytes counter, a full-scan interval or a scanner of their own. The
 * tests check that requests made during a scan fold into one more scan. They check that a failed
 * measurement keeps the last figures and sets refreshFailed. They check that the walk counts only
 * visible regular files, by allocated size. They check that the store's own changes are added
 * between walks.
 */
#include "BrivelGateway/App/StorageUsage.h"

#include "BrivelGateway/LocalStore/LocalStorageArea.h"
#include "KorUtils/PropertyWrappers/UserDefaults.h"
#include "tests/support/Eventually.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// st_blocks counts 512-byte units. On a file system with 4096-byte blocks, a 5000-byte file takes
// 16 blocks, so this returns 8192.
qint64 allocatedBytes(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    return static_cast<qint64>(status.st_blocks) * 512;
}

class StorageUsageTest : public ::testing::Test {
protected:
    TestHome home;
    QString root = home.filePath(QStringLiteral("Orlun Data"));

    // section(0, -2) drops the last path part, so "root/2/deeper/b.dcm" makes "root/2/deeper". The
    // file closes when it goes out of scope, so its size is on disk before anything measures it.
    QString write(const QString& relativePath, qsizetype size)
    {
        const QString path = root + QLatin1Char('/') + relativePath;
        QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
        return path;
    }
};

} // namespace

// The first request starts a scan. The other three find it running and ask for only one more scan,
// so scans ends at 2. The scanner returns {scan * 100, -scan}, so the second scan returns {200,
// -2}, and the expected {200, 0} shows a negative available figure is held at zero.
TEST_F(StorageUsageTest, RequestsDuringAScanLeadToExactlyOneMoreScan)
{
    std::atomic<int> scans = 0;
    StorageUsage usage([this] { return root; }, [&scans](const QString&) {
        const int scan = ++scans;
        return ReceivedStorageUsage{scan * 100, -scan};
    });
    QSignalSpy changed(&usage, &StorageUsage::changed);
    QSignalSpy refreshed(&usage, &StorageUsage::storageUsageRefreshed);
    for (int request = 0; request < 4; ++request)   // the scan answers on the event loop, so all four meet it running
        usage.refreshStorageUsage();
    ASSERT_TRUE(refreshed.wait(10000));
    EXPECT_EQ(scans.load(), 2);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(usage.receivedStorageUsage(), (ReceivedStorageUsage{200, 0})) << "the last scan, never negative";

    usage.refreshStorageUsage();   // idle again: a request scans at once
    ASSERT_TRUE(refreshed.wait(10000));
    EXPECT_EQ(scans.load(), 3);
}

// The root provider throws before any scanner can run, so the figures stay at their defaults and
// the refresh is marked as failed.
TEST_F(StorageUsageTest, AStorageFolderThatCannotBeMadeMeasuresNothing)
{
    StorageUsage usage([]() -> QString { throw std::runtime_error("no folder"); });
    QSignalSpy refreshed(&usage, &StorageUsage::storageUsageRefreshed);
    usage.refreshStorageUsage();
    ASSERT_TRUE(refreshed.wait(10000));
    EXPECT_EQ(usage.receivedStorageUsage(), ReceivedStorageUsage{});
    EXPECT_TRUE(usage.refreshFailed());
}

TEST_F(StorageUsageTest, AFailedScanKeepsTheLastFiguresAndSaysSo)
{
    bool folderGone = false;
    StorageUsage usage([this, &folderGone] {
        if (folderGone)
            throw std::runtime_error("the storage folder is gone");
        return root;
    }, [](const QString&) { return ReceivedStorageUsage{300, 700}; });
    QSignalSpy refreshed(&usage, &StorageUsage::storageUsageRefreshed);
    usage.refreshStorageUsage();
    ASSERT_TRUE(refreshed.wait(10000));
    EXPECT_FALSE(usage.refreshFailed());

    folderGone = true;   // read on the queue only after this scan was posted
    usage.refreshStorageUsage();
    ASSERT_TRUE(refreshed.wait(10000));
    EXPECT_EQ(usage.receivedStorageUsage(), (ReceivedStorageUsage{300, 700})) << "not an empty, full volume";
    EXPECT_TRUE(usage.refreshFailed());

    folderGone = false;
    usage.refreshStorageUsage();
    ASSERT_TRUE(refreshed.wait(10000));
    EXPECT_FALSE(usage.refreshFailed());
}

// Only the two visible regular files count. The hidden file, the file in the hidden folder, the
// symlink to a counted file (which would count it twice), the dangling link and the FIFO all add
// nothing. An absent root measures 0.
TEST_F(StorageUsageTest, UsedBytesCountVisibleRegularFilesOnly)
{
    const QString first = write(QStringLiteral("1/a.dcm"), 5000);
    const QString second = write(QStringLiteral("2/deeper/b.dcm"), 70000);
    write(QStringLiteral(".hidden.dcm"), 90000);
    write(QStringLiteral(".private/c.dcm"), 90000);
    ASSERT_EQ(::symlink(QFile::encodeName(second).constData(), QFile::encodeName(root + QStringLiteral("/link")).constData()), 0);
    ASSERT_EQ(::symlink("/nonexistent", QFile::encodeName(root + QStringLiteral("/dangling")).constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + QStringLiteral("/fifo")).constData(), 0600), 0);

    EXPECT_EQ(StorageUsage::measureUsedBytes(root), allocatedBytes(first) + allocatedBytes(second));
    EXPECT_GE(allocatedBytes(second), 70000) << "allocated, not merely written";
    EXPECT_EQ(StorageUsage::measureUsedBytes(home.filePath(QStringLiteral("absent"))), 0);
}

// An absent folder has no volume to ask, so it reports 0 available bytes.
TEST_F(StorageUsageTest, AvailableBytesComeFromTheVolume)
{
    QDir().mkpath(root);
    EXPECT_GT(StorageUsage::measureAvailableBytes(root), 0);
    EXPECT_EQ(StorageUsage::measureAvailableBytes(home.filePath(QStringLiteral("absent/folder"))), 0);
}

// The root and the stored-bytes change both come from one LocalStorageArea. After the first walk,
// each storing, keeping aside or removing step must match a fresh walk while walks stays at 1. A
// failed measurement makes the next one walk again.
TEST_F(StorageUsageTest, BetweenWalksTheStoresOwnChangesAreAddedWithoutWalkingAgain)
{
    UserDefaults defaults(home.filePath(QStringLiteral("defaults.json")));
    LocalStorageArea area(root, defaults);
    write(QStringLiteral("10000/0.dcm"), 5000);   // there before: found by the walk
    std::atomic<int> walks = 0;
    bool rootFails = false;
    StorageUsage usage([&area, &rootFails] {
        if (rootFails)
            throw std::runtime_error("no folder");
        return area.storageRootURL();
    }, [&area] { return area.storedBytesChange(); }, std::chrono::hours(1), [&walks](const QString& folder) {
        ++walks;
        return ReceivedStorageUsage{StorageUsage::measureUsedBytes(folder), StorageUsage::measureAvailableBytes(folder)};
    });
    QSignalSpy refreshed(&usage, &StorageUsage::storageUsageRefreshed);
    // Each call makes one request and waits for its refresh before it reads usedBytes, so a step's
    // figure is never one from an earlier scan.
    const auto measured = [&] {
        usage.refreshStorageUsage();
        EXPECT_TRUE(refreshed.wait(10000));
        return usage.usedBytes();
    };
    EXPECT_EQ(measured(), StorageUsage::measureUsedBytes(root));

    const QString sources = home.filePath(QStringLiteral("sources"));
    QDir().mkpath(sources);
    const auto source = [&](const QString& name, qsizetype size) {
        QFile file(sources + QLatin1Char('/') + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'y'));
        return file.fileName();
    };
    QStringList stored;
    const struct {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"files stored", [&] { stored = area.moveFilesIntoStorage({source("a.dcm", 100), source("b.dcm", 70000), source("c", 9000)}); }},
        {"a file kept aside as failed", [&] { area.keepFailedFile(source("bad.dcm", 40000)); }},
        {"files removed", [&] { EXPECT_EQ(area.removeStoredFiles({area.recordedPath(stored[1]), area.recordedPath(stored[2])}), 2); }},
        {"a file that is not there removed", [&] { EXPECT_EQ(area.removeStoredFiles({area.recordedPath(stored[1])}), 0); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_EQ(measured(), StorageUsage::measureUsedBytes(root));
    }
    // The only walk is the first measurement. The four steps were each measured without walking.
    EXPECT_EQ(walks.load(), 1);

    // A measurement that fails keeps the last values, and the next one walks again.
    const qint64 before = usage.usedBytes();
    rootFails = true;
    EXPECT_EQ(measured(), before);
    rootFails = false;
    // This file is written past the area, so storedBytesChange cannot see it. Only a walk can
    // count it, and walks reaching 2 shows the failure forced one.
    write(QStringLiteral("10000/someone-elses.dcm"), 30000);
    EXPECT_EQ(measured(), StorageUsage::measureUsedBytes(root));
    EXPECT_EQ(walks.load(), 2);
}

// The counter of the store's changes always returns 0, so only the 20 ms interval walk can find
// the file written after the first refresh.
TEST_F(StorageUsageTest, AWalkEveryFullScanIntervalFindsWhatChangedBehindTheStoresBack)
{
    write(QStringLiteral("10000/0.dcm"), 5000);
    StorageUsage usage([this] { return root; }, [] { return qint64(0); }, std::chrono::milliseconds(20));
    QSignalSpy refreshed(&usage, &StorageUsage::storageUsageRefreshed);
    usage.refreshStorageUsage();
    ASSERT_TRUE(refreshed.wait(10000));
    write(QStringLiteral("10000/1.dcm"), 70000);
    // No request comes: the interval's own walk finds it.
    ASSERT_TRUE(eventually([&] { return usage.usedBytes() == StorageUsage::measureUsedBytes(root); }));
}
