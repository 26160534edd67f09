/*
 * Tests a stream that appends the received data set to a part file that already holds the meta
 * header, and checks the disk calls it makes through a recording file system. Each case makes a
 * fresh part file, feeds it data in fixed-size pieces and finishes the stream. It then reads the
 * file back and walks the recorded calls. Writes add to the file's length, each write-back start
 * must continue where the last one ended without passing the written length, and a data sync must
 * come last. A second test makes one named call fail once with EIO and checks the result, the
 * error text and the order of calls.
 */
#include "KorDCMNetwork/Internal/IncomingFileStream.h"

#include "tests/KorDCMNetwork/RecordingFileSystem.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cerrno>

namespace {

// partFile writes this before any stream opens the file, so the recorded lengths and the read-back
// contents both start at header.size() bytes, not zero.
const QByteArray header = "meta header as written before the data set";

} // namespace

class IncomingFileStreamTest : public ::testing::Test {
protected:
    // A file holding the meta header, as the data set's stream finds it.
    QString partFile()
    {
        const QString path = home.filePath(QStringLiteral(".received.dcm.part"));
        // The QFile is closed when it leaves scope on return, so the header is on disk before the
        // stream opens the same path.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(header);
        return path;
    }

    // Writes the data in pieces of this size and finishes; the data written, or the error.
    bool receive(const QString& path, const QByteArray& data, qsizetype piece, QString& error)
    {
        // The stream lives only inside this call, so the calls recorded for a case come from
        // writing and finishing this one file.
        IncomingFileStream stream(path, calls);
        // The last piece is shortened: 5,000,003 bytes in pieces of 16378 gives 305 full writes
        // and a final write of 4,713 bytes.
        for (qsizetype at = 0; at < data.size(); at += piece)
            stream.write(data.constData() + at, std::min(piece, data.size() - at));
        return stream.finish(error);
    }

    static QByteArray pattern(qsizetype size)
    {
        // Leaving the bytes uninitialised is fine, because the loop sets every one of them.
        QByteArray data(size, Qt::Uninitialized);
        for (qsizetype index = 0; index < size; ++index)
            data[index] = char(index * 7 % 251);
        return data;
    }

    TestHome home;
    // Cleared at the start of each case, so calls() holds only that case's calls.
    RecordingFileSystem calls;
};

TEST_F(IncomingFileStreamTest, DataGoesToDiskWhileItArrivesAndIsSyncedAfterTheLastByte)
{
    // writtenBackWhileArriving is false for the single-piece cases: with only one write, no
    // write-back can start before the last write.
    const struct {
        const char* name;
        qsizetype size;
        qsizetype piece;
        bool writtenBackWhileArriving;
    } cases[] = {
        {"a small file in one piece", 10 * 1000, 10 * 1000, false},
        {"a large file in network-sized pieces", 5 * 1000 * 1000 + 3, 16378, true},
        {"a large file in one piece", 4 * 1024 * 1024, 4 * 1024 * 1024, false},
        {"a large file in tiny pieces", 3 * 1000 * 1000, 1000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        const QString path = partFile();
        const QByteArray data = pattern(c.size);
        QString error;
        ASSERT_TRUE(receive(path, data, c.piece, error)) << error.toStdString();
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll() == header + data);

        // Every range handed to the disk was written before, and the ranges follow each other from
        // the start of the file; the data is synced once, after the last write.
        const ino_t inode = RecordingFileSystem::inodeOf(path);
        const QList<RecordingFileSystem::Call> made = calls.calls();
        ASSERT_FALSE(made.isEmpty());
        // The header write was made before recording began, so the running length starts from its
        // size.
        off_t length = header.size();
        off_t writtenBackTo = 0;
        bool writtenBackBeforeTheLastWrite = false;
        // Stops one call short of the end, because the last call is checked on its own as the data
        // sync.
        for (qsizetype index = 0; index + 1 < made.size(); ++index) {
            const RecordingFileSystem::Call& call = made[index];
            EXPECT_EQ(call.inode, inode);
            if (call.name == QStringLiteral("write")) {
                length += call.length;
            } else {
                // Before the final sync, any call that is not a write must be a write-back start.
                ASSERT_EQ(call.name, QStringLiteral("start write-back"));
                EXPECT_EQ(call.offset, writtenBackTo);
                EXPECT_GT(call.length, 0);
                writtenBackTo = call.offset + call.length;
                // Write-back may only cover bytes that were already written.
                EXPECT_LE(writtenBackTo, length);
                // Counts as arriving when the length is still below header plus data. For example,
                // in the tiny-piece case a write-back after 2,000 of the 3,000 writes sets this.
                writtenBackBeforeTheLastWrite = writtenBackBeforeTheLastWrite || length < header.size() + c.size;
            }
        }
        EXPECT_EQ(length, header.size() + c.size);
        EXPECT_EQ(writtenBackBeforeTheLastWrite, c.writtenBackWhileArriving);
        EXPECT_EQ(made.last().name, QStringLiteral("sync data"));
        EXPECT_EQ(made.last().inode, inode);
        QFile::remove(path);
    }
}

TEST_F(IncomingFileStreamTest, FileThatCannotBeWrittenOrSyncedFailsWithItsReason)
{
    const struct {
        const char* name;
        const char* failing;
        bool finished;
        const char* errorPart;
        const char* last;   // the last call made
        bool writtenBack;
    } cases[] = {
        {"a write fails", "write", false, "written", "write failed", false},
        {"the sync fails", "sync data", false, "synced to disk", "sync data failed", true},
        // Only a head start: the sync decides, and the refusing file system is not asked again.
        {"write-back is refused", "start write-back", true, "", "sync data", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        // Makes the next call of this name fail with EIO, so each case sees exactly one failure of
        // a different kind.
        calls.failNext(QString::fromLatin1(c.failing), EIO);
        const QString path = partFile();
        QString error;
        // An empty errorPart is contained in any text, so the refused write-back case only
        // requires that the stream finishes.
        EXPECT_EQ(receive(path, pattern(3 * 1000 * 1000), 16378, error), c.finished);
        EXPECT_TRUE(error.contains(QLatin1String(c.errorPart))) << error.toStdString();
        EXPECT_EQ(calls.sequence().last(), QString::fromLatin1(c.last));
        EXPECT_EQ(calls.sequence().contains(QStringLiteral("start write-back")), c.writtenBack);
        QFile::remove(path);
    }
}
