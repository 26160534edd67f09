/*
 * Tests file size queries against real files in a throwaway home folder: whether a path is a
 * reachable directory, the allocated size of a directory's entries, and a file's byte size and
 * creation date. Expected sizes come from lstat in allocated(), so they match whatever block sizes
 * the file system uses. Missing paths throw for the directory queries but give an empty result and
 * one log line each for the file queries.
 */
#include "DomainLogic/Files/FileSizeQueries.h"

#include "tests/support/CapturedOutput.h"
#include "tests/support/TestHome.h"

#include <QDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Bytes allocated on disk for a path: st_blocks counts 512-byte units whatever the file system's
// block size, and lstat does not follow links. If lstat fails, the zeroed struct gives 0.
qint64 allocated(const QString& path)
{
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return static_cast<qint64>(info.st_blocks) * 512;
}

} // namespace

TEST(FileSizeQueriesTest, DirectoriesCountTheirEntriesOnDisk)
{
    TestHome home;
    const QString root = home.filePath(QStringLiteral("root"));
    QDir().mkpath(root + QStringLiteral("/sub"));
    const QString top = home.writeFile(QStringLiteral("root/top.bin"), QByteArray(10000, 'x'));
    const QString hidden = home.writeFile(QStringLiteral("root/.hidden"), QByteArray(5000, 'y'));
    const QString inner = home.writeFile(QStringLiteral("root/sub/inner.bin"), QByteArray(20000, 'z'));
    const QString sub = root + QStringLiteral("/sub");

    EXPECT_TRUE(FileSizeQueries::isDirectoryAndReachable(root));
    EXPECT_FALSE(FileSizeQueries::isDirectoryAndReachable(top));
    EXPECT_THROW(FileSizeQueries::isDirectoryAndReachable(home.filePath(QStringLiteral("missing"))), FileQueryError);

    // Not recursive: the subdirectory counts only for its own entry, and the hidden file is
    // counted as well.
    EXPECT_EQ(FileSizeQueries::directoryTotalAllocatedSize(root, false), allocated(top) + allocated(hidden) + allocated(sub));
    // Recursive adds what is inside sub.
    EXPECT_EQ(FileSizeQueries::directoryTotalAllocatedSize(root, true),
              allocated(top) + allocated(hidden) + allocated(sub) + allocated(inner));
    // A regular file is not a directory, so it has no total, while a missing path throws instead.
    EXPECT_EQ(FileSizeQueries::directoryTotalAllocatedSize(top, true), std::nullopt);
    QDir().mkpath(home.filePath(QStringLiteral("empty")));
    // An empty directory totals 0 rather than giving no value.
    EXPECT_EQ(FileSizeQueries::directoryTotalAllocatedSize(home.filePath(QStringLiteral("empty")), true), 0);
    EXPECT_THROW(FileSizeQueries::directoryTotalAllocatedSize(home.filePath(QStringLiteral("missing")), false),
                 FileQueryError);
}

TEST(FileSizeQueriesTest, FileSizeAndCreationDate)
{
    TestHome home;
    const QString file = home.writeFile(QStringLiteral("a.dcm"), QByteArray(1234, 'a'));
    EXPECT_EQ(FileSizeQueries::fileSize(file), 1234);
    const std::optional<QDateTime> created = FileSizeQueries::dateCreated(file);
    if (created) {   // not every file system keeps a creation time
        EXPECT_LE(std::abs(created->secsTo(QDateTime::currentDateTimeUtc())), 60);
    }

    // Collects the lines logged while the two failing queries below run.
    CapturedOutput output;
    const QString missing = home.filePath(QStringLiteral("missing.dcm"));
    EXPECT_EQ(FileSizeQueries::fileSize(missing), std::nullopt);
    EXPECT_EQ(FileSizeQueries::dateCreated(missing), std::nullopt);
    const QStringList lines = output.lines();
    // Each failing query logs exactly one line naming the source file and the function, and the
    // path itself is not logged.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("FileSizeQueries.cpp 👉 fileSize()"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("dateCreated()")));
    EXPECT_FALSE(lines[0].contains(QStringLiteral("missing.dcm")));
}
