/*
 * Builds a STOW multipart body as a row of segments, each either framing bytes held in memory or a
 * file's contents named by path, laid end to end so the body's size is known before any file is
 * read. readData finds the segment at the current position by binary search and passes it to
 * readSegment. Framing is copied straight from memory; files are read through one open QFile and a
 * read-ahead block. Moving to another file segment reopens and resets that state, and fail clears
 * it on any error.
 */
#include "BrivelAPI/api/DicomWeb/BrvStowMultipartBody.h"

#include "BrivelAPI/Common/BrvErrors.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>

#include <algorithm>
#include <cstring>

namespace {

const QByteArray bodyCrlf = QByteArrayLiteral("\r\n");
const QByteArray partHeader = QByteArrayLiteral("Content-Type: application/dicom\r\n\r\n");

} // namespace

// Every file is checked and sized before any segment is built, so a missing or unreadable file
// throws before a body exists. Later reads are held to the sizes taken here.
std::unique_ptr<BrvStowMultipartBody> BrvStowMultipartBody::open(const QStringList& files, const QByteArray& boundary)
{
    QList<qint64> sizes;
    for (const QString& path : files) {
        const QFileInfo info(path);
        if (!info.exists())
            throw BrvFileError(path, QStringLiteral("The file does not exist."));
        if (!info.isFile() || !info.isReadable())
            throw BrvFileError(path, QStringLiteral("The file is not a readable regular file."));
        sizes << info.size();
    }
    return open(files, boundary, sizes);
}

std::unique_ptr<BrvStowMultipartBody> BrvStowMultipartBody::open(const QStringList& files, const QByteArray& boundary,
                                                                 const QList<qint64>& fileSizes)
{
    Q_ASSERT(files.size() == fileSizes.size());
    std::unique_ptr<BrvStowMultipartBody> body(new BrvStowMultipartBody);
    for (qsizetype index = 0; index < files.size(); ++index) {
        // Each file adds three segments: delimiter with part header, the file, then CRLF. For
        // boundary "b" and one 10-byte file that is 40 + 10 + 2 bytes, plus 7 for the closing
        // line, a body of 59.
        body->append({0, 0, "--" + boundary + bodyCrlf + partHeader, {}});
        body->append({0, fileSizes.at(index), {}, files.at(index)});
        body->append({0, 0, bodyCrlf, {}});
    }
    body->append({0, 0, "--" + boundary + "--" + bodyCrlf, {}});
    // Unbuffered, so every read reaches readData; the read-ahead block in readSegment does the
    // buffering instead.
    body->QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return body;
}

BrvStowMultipartBody::~BrvStowMultipartBody() = default;

QList<qint64> BrvStowMultipartBody::fileSizes() const
{
    QList<qint64> sizes;
    for (const Segment& segment : m_segments) {
        // Only file segments carry a path; framing segments keep a null one.
        if (!segment.path.isNull())
            sizes << segment.length;
    }
    return sizes;
}

void BrvStowMultipartBody::setFailureHandler(std::function<void(const QString& path, const QString& reason)> handler)
{
    m_failureHandler = std::move(handler);
}

void BrvStowMultipartBody::append(Segment segment)
{
    // Offsets follow append order, so m_segments stays sorted by offset, which the binary search
    // in readData needs.
    segment.offset = m_size;
    if (segment.path.isNull())
        segment.length = segment.bytes.size();
    m_size += segment.length;
    m_segments.push_back(std::move(segment));
}

qint64 BrvStowMultipartBody::readData(char* data, qint64 maxSize)
{
    qint64 done = 0;
    qint64 position = pos();
    while (done < maxSize && position < m_size) {
        // The last segment that starts at or before the position (empty files start where the next does).
        const auto next = std::upper_bound(m_segments.begin(), m_segments.end(), position,
                                           [](qint64 at, const Segment& segment) { return at < segment.offset; });
        const qsizetype index = std::distance(m_segments.begin(), next) - 1;
        const Segment& segment = m_segments[static_cast<size_t>(index)];
        const qint64 read = readSegment(segment, index, position - segment.offset, data + done, maxSize - done);
        // A failure after some bytes were copied in this call returns those bytes first; -1 only
        // when nothing was copied.
        if (read < 0)
            return done > 0 ? done : -1;
        done += read;
        position += read;
    }
    return done;
}

qint64 BrvStowMultipartBody::readSegment(const Segment& segment, qsizetype index, qint64 from, char* data, qint64 maxSize)
{
    // Capped at what is left of the segment, so one call never runs into the next segment's bytes.
    const qint64 wanted = std::min(maxSize, segment.length - from);
    if (segment.path.isNull()) {
        std::memcpy(data, segment.bytes.constData() + from, static_cast<size_t>(wanted));
        return wanted;
    }
    // A new file segment opens its file afresh and drops the previous block. A size other than the
    // one recorded counts as a change and fails.
    if (m_fileSegment != index) {
        m_file = std::make_unique<QFile>(segment.path);
        m_fileSegment = index;
        m_blockLength = 0;
        if (!m_file->open(QIODevice::ReadOnly | QIODevice::Unbuffered) || m_file->size() != segment.length) {
            return fail(segment.path, m_file->isOpen() ? QStringLiteral("The file has changed.") : m_file->errorString());
        }
        // Read from start to end: let the system read ahead as far as it likes. Only a hint.
        posix_fadvise(m_file->handle(), 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    // Served from the block when the offset lies inside it. After a 1 MiB block read at 0, a 16
    // KiB read at 4096 copies from the block without touching the file.
    if (from >= m_blockFrom && from < m_blockFrom + m_blockLength) {
        const qint64 copied = std::min(wanted, m_blockFrom + m_blockLength - from);
        std::memcpy(data, m_block.constData() + (from - m_blockFrom), static_cast<size_t>(copied));
        return copied;
    }
    // A read of at least a block, or of the rest of the file (hashing's reads), needs no block in between.
    const qint64 ahead = std::min(readBlockSize, segment.length - from);
    if (wanted >= ahead)
        return readFile(segment, from, data, wanted);
    // Allocated on the first short read only, then reused for every file.
    if (m_block.isEmpty())
        m_block.resize(readBlockSize);
    m_blockLength = 0;
    const qint64 read = readFile(segment, from, m_block.data(), ahead);
    if (read < 0)
        return read;
    m_blockFrom = from;
    m_blockLength = read;
    // A short file read fills less of the block than asked; only that much is copied, and the loop
    // in readData returns for the rest.
    const qint64 copied = std::min(wanted, read);
    std::memcpy(data, m_block.constData(), static_cast<size_t>(copied));
    return copied;
}

qint64 BrvStowMultipartBody::readFile(const Segment& segment, qint64 from, char* data, qint64 wanted)
{
    // Seeks only when the position differs, so sequential reads skip the seek.
    if (m_file->pos() != from && !m_file->seek(from))
        return fail(segment.path, m_file->errorString());
    const qint64 read = m_file->read(data, wanted);
    if (read < 0)
        return fail(segment.path, m_file->errorString());
    // Zero bytes while the offset is still short of the recorded length means the file has become
    // shorter.
    if (read == 0)
        return fail(segment.path, QStringLiteral("The file has changed."));
    return read;
}

qint64 BrvStowMultipartBody::fail(const QString& path, const QString& reason)
{
    // Dropping the file and setting its segment to -1 makes the next read of any file segment
    // reopen it.
    m_failedFile = path;
    m_file.reset();
    m_fileSegment = -1;
    m_blockLength = 0;
    setErrorString(reason);
    if (m_failureHandler)
        m_failureHandler(path, reason);
    return -1;
}

qint64 BrvStowMultipartBody::writeData(const char*, qint64)
{
    // Read-only: every write fails.
    return -1;
}
