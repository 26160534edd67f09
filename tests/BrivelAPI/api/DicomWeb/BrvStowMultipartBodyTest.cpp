/*
 * Tests BrvStowMultipartBody, which opens a list of files as one multipart/related stream. Each
 * file is framed by "--" and the boundary, a Content-Type: application/dicom header, a blank line,
 * the file's bytes and CRLF, and the body ends with a closing delimiter. Each test rebuilds that
 * byte string by hand and compares it with size, readAll, reads of varied lengths, and reads after
 * a seek. If a file shrinks after open, read returns -1 and failedFile names it. A missing path or
 * a folder makes open throw BrvFileError.
 */
#include "BrivelAPI/api/DicomWeb/BrvStowMultipartBody.h"

#include "BrivelAPI/Common/BrvErrors.h"

#include "tests/support/TestHome.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// 37 bytes long. The second case of the first test puts this exact delimiter inside a file, to
// show that content is framed as it is and never scanned.
const QByteArray boundary = "BOUND" + QByteArray(32, 'A');

class BrvStowMultipartBodyTest : public ::testing::Test {
protected:
    // Pre-incrementing the counter names the files part-1.dcm, part-2.dcm and so on, so no two
    // calls in one test write the same file.
    QString writeFile(const QByteArray& bytes) { return home.writeFile(QStringLiteral("part-%1.dcm").arg(++m_files), bytes); }

    TestHome home;

private:
    int m_files = 0;
};

} // namespace

// Each part adds 78 framing bytes: "--" (2), the boundary (37), the header line with its blank
// line (37) and the trailing CRLF (2). The closing delimiter adds 43. So the single empty file
// gives a body of 121 bytes, and size must report that before anything is read.
TEST_F(BrvStowMultipartBodyTest, FramesEachFileAndClosesTheBody)
{
    const struct {
        const char* name;
        QList<QByteArray> contents;
    } cases[] = {
        {"one empty file", {""}},
        {"content that looks like framing", {"a", "\r\n--" + boundary + "--\r\n"}},
        {"empty files between others", {"x", "", "", QByteArray(70000, 'y'), "z"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList paths;
        QByteArray expected;
        for (const QByteArray& content : c.contents) {
            paths << writeFile(content);
            expected += "--" + boundary + "\r\nContent-Type: application/dicom\r\n\r\n" + content + "\r\n";
        }
        expected += "--" + boundary + "--\r\n";

        const std::unique_ptr<BrvStowMultipartBody> body = BrvStowMultipartBody::open(paths, boundary);
        EXPECT_EQ(body->size(), expected.size());
        EXPECT_EQ(body->readAll(), expected);
        EXPECT_TRUE(body->atEnd());
    }
}

TEST_F(BrvStowMultipartBodyTest, GivesTheSameBytesWhateverTheSizeOfTheReads)
{
    // The file sizes 0, block - 1, block, block + 1 and 3 * block + 17 place file ends just
    // before, on, and just after the body's own block edges.
    constexpr qint64 block = BrvStowMultipartBody::readBlockSize;
    // A byte that changes with its offset (251 is prime), so a block copied from the wrong place shows.
    const auto content = [](qint64 size) {
        // Uninitialized skips the zero fill, since the loop below sets every byte.
        QByteArray bytes(size, Qt::Uninitialized);
        for (qint64 index = 0; index < size; ++index)
            bytes[index] = static_cast<char>(index % 251);
        return bytes;
    };
    const QList<QByteArray> contents{content(0),         content(1000),      content(block),
                                     content(block + 1), content(3 * block + 17), content(block - 1)};
    QStringList paths;
    QByteArray expected;
    for (const QByteArray& bytes : contents) {
        paths << writeFile(bytes);
        expected += "--" + boundary + "\r\nContent-Type: application/dicom\r\n\r\n" + bytes + "\r\n";
    }
    expected += "--" + boundary + "--\r\n";

    // The network layer's small reads, hashing's large ones, and odd sizes either side of a block.
    for (const qint64 readSize : {qint64(16384), block, qint64(7777), block + 1, 3 * block}) {
        SCOPED_TRACE(readSize);
        const std::unique_ptr<BrvStowMultipartBody> body = BrvStowMultipartBody::open(paths, boundary);
        QByteArray read;
        while (!body->atEnd()) {
            const QByteArray part = body->read(readSize);
            // An empty read before atEnd would loop forever, so the assertion stops the test
            // instead.
            ASSERT_FALSE(part.isEmpty());
            read += part;
        }
        // Compared with EXPECT_TRUE, so that a failure does not print two bodies several blocks
        // long.
        EXPECT_TRUE(read == expected);
    }
}

// The body runs 100078 bytes for the first part, 79 for the second and 50078 for the third, plus
// 43 for the close. So start 3 falls in the first delimiter, 41 in its header, 99990 in the file's
// bytes, 100100 inside the second part's header, and size - 5 in the closing delimiter.
TEST_F(BrvStowMultipartBodyTest, ReadsAnyRangeAgainAfterASeek)
{
    const QStringList paths{writeFile(QByteArray(100000, 'a')), writeFile("b"), writeFile(QByteArray(50000, 'c'))};
    const std::unique_ptr<BrvStowMultipartBody> body = BrvStowMultipartBody::open(paths, boundary);
    const QByteArray whole = body->readAll();
    EXPECT_EQ(body->fileSizes(), (QList<qint64>{100000, 1, 50000}));

    // Reads of odd sizes from odd places, as a sender that starts over does.
    for (const qint64 start : {qint64(0), qint64(3), qint64(41), qint64(99990), qint64(100100), whole.size() - 5}) {
        // Seek must succeed for each offset, including going back after the previous loop has
        // reached the end.
        ASSERT_TRUE(body->seek(start));
        QByteArray read;
        while (!body->atEnd())
            read += body->read(7777);
        EXPECT_EQ(read, whole.mid(start)) << "from " << start;
    }
}

// The second file shrinks from 5000 bytes to 5 after open. The body keeps the size it computed at
// open, so the read fails with -1 instead of quietly sending a shorter body, and failedFile names
// that path.
TEST_F(BrvStowMultipartBodyTest, AFileThatChangesAfterOpeningFailsTheRead)
{
    const QString changing = writeFile(QByteArray(5000, 'x'));
    const std::unique_ptr<BrvStowMultipartBody> body = BrvStowMultipartBody::open({writeFile("first"), changing}, boundary);
    {
        // The inner scope closes the file, so the truncated contents are on disk before the body
        // reads them.
        QFile file(changing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("short");
    }
    QByteArray read;
    qint64 got = 0;
    char buffer[1024];
    // Stops on 0 or -1; the test then requires that it was -1.
    while ((got = body->read(buffer, sizeof buffer)) > 0)
        read += QByteArray(buffer, static_cast<int>(got));
    EXPECT_EQ(got, -1);
    EXPECT_EQ(body->failedFile(), changing);
    // Some bytes may come through before the failure, but never the whole declared size.
    EXPECT_LT(read.size(), body->size());
}

// open checks every path before reading. The first file exists, but the missing second one still
// throws, and the error carries that path.
TEST_F(BrvStowMultipartBodyTest, AMissingFileIsRefusedBeforeAnythingIsRead)
{
    const QString missing = home.filePath(QStringLiteral("missing.dcm"));
    try {
        BrvStowMultipartBody::open({writeFile("a"), missing}, boundary);
        // Reached only if open returned without throwing.
        ADD_FAILURE() << "no error";
    } catch (const BrvFileError& error) {
        EXPECT_EQ(error.path(), missing);
    }
    EXPECT_THROW(BrvStowMultipartBody::open({home.path()}, boundary), BrvFileError);   // a folder
}
