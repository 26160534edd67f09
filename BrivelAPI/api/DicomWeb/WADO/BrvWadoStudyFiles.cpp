/*
 * Streams the body of a multipart study reply to disk, one file per part. accepts judges the
 * status and headers and, when they pass, builds the splitter whose three handlers open, fill and
 * close a file for each part. write and finish feed that splitter and record why a body failed.
 * One mutex guards the mutable state, since writes come on the transport's thread and the readers
 * come afterwards. keep marks the written files to stay; otherwise discard or the destructor
 * deletes them.
 */
#include "BrivelAPI/api/DicomWeb/WADO/BrvWadoStudyFiles.h"

#include "BrivelAPI/Common/AsyncHandler.h"
#include "BrivelAPI/Common/BrvHttpResponse.h"
#include "BrivelAPI/Common/Internal/BrvMultipartScanner.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

BrvWadoStudyFiles::BrvWadoStudyFiles(QString folder) : m_folder(std::move(folder)) {}

// Files that were not kept are removed, and removeFiles also closes an open descriptor. Kept files
// stay, and only a descriptor still open is closed.
BrvWadoStudyFiles::~BrvWadoStudyFiles()
{
    std::lock_guard lock(m_mutex);
    if (!m_kept)
        removeFiles();
    else if (m_descriptor >= 0)
        ::close(m_descriptor);
}

bool BrvWadoStudyFiles::accepts(int statusCode, const QList<QPair<QByteArray, QByteArray>>& headers)
{
    // The same judgement as of a reply held whole: a body of the type asked for, no error report in
    // it, and a boundary to split it by.
    BrvHttpResponse response;
    response.statusCode = statusCode;
    response.headers = headers;
    response.body = QByteArrayLiteral("-");   // a body is coming: its type is judged
    AsyncHandler::validate(response, accept);
    if (response.error)
        return false;
    // contentType keeps its case for reading the boundary. Only the check for a JSON body uses the
    // lowered copy.
    const QByteArray contentType = response.header(QByteArrayLiteral("Content-Type")).value_or(QByteArray());
    const QByteArray lowered = contentType.toLower();
    // A JSON body is taken as an error report even when validate passed it, so no file is written
    // for it.
    if (lowered.contains("application/json") || lowered.contains("application/dicom+json"))
        return false;
    const std::optional<QByteArray> boundary = BrvMultipartScanner::boundary(contentType);
    if (!boundary)
        return false;
    // A second accepts that passes replaces the earlier splitter.
    std::lock_guard lock(m_mutex);
    // The handlers run inside feed and finish, which write and finish call with m_mutex held. So
    // they touch members without locking again; locking the non-recursive mutex there would
    // deadlock.
    m_splitter.emplace(*boundary, BrvMultipartStreamSplitter::Handlers{
                                      .partBegan = [this] { return beginFile(); },
                                      .partBytes = [this](QByteArrayView bytes) { return writeToFile(bytes); },
                                      .partEnded = [this] { return endFile(); }});
    return true;
}

bool BrvWadoStudyFiles::write(QByteArrayView bytes)
{
    std::lock_guard lock(m_mutex);
    if (!m_splitter || m_failedKind || m_discarded)
        return false;
    // Bytes are counted before they are fed, so a body that fails still counts them. finish uses a
    // count of zero to recognise an empty body.
    m_bodyBytes += bytes.size();
    if (m_splitter->feed(bytes))
        return true;
    // If a handler failed, failWriting has already set writeFailed. Otherwise the splitter itself
    // refused the bytes, so the body is malformed.
    if (!m_failedKind)
        m_failedKind = BrvWadoError::Kind::malformedMultipart;
    return false;
}

bool BrvWadoStudyFiles::finish()
{
    std::lock_guard lock(m_mutex);
    if (!m_splitter || m_failedKind || m_discarded)
        return false;
    if (m_bodyBytes == 0)
        return true;   // no data: the retrieval tells it as for a reply held whole
    if (m_splitter->finish())
        return true;
    // Once a failure is recorded, the early return above makes every later write and finish return
    // false.
    m_failedKind = BrvWadoError::Kind::malformedMultipart;
    return false;
}

QString BrvWadoStudyFiles::failure() const
{
    std::lock_guard lock(m_mutex);
    // A write failure carries the OS reason, e.g. "The retrieved instance could not be written: No
    // space left on device". A malformed reply gives only the fixed text.
    if (!m_failure.isEmpty())
        return m_failure;
    return m_failedKind ? BrvWadoError(*m_failedKind).localizedDescription() : QString();
}

bool BrvWadoStudyFiles::accepted() const
{
    std::lock_guard lock(m_mutex);
    return m_splitter.has_value();
}

qint64 BrvWadoStudyFiles::bodyBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_bodyBytes;
}

std::optional<BrvWadoError::Kind> BrvWadoStudyFiles::failedKind() const
{
    std::lock_guard lock(m_mutex);
    return m_failedKind;
}

QStringList BrvWadoStudyFiles::keep()
{
    std::lock_guard lock(m_mutex);
    // This only sets a mark. The files stay because the destructor then skips removeFiles.
    m_kept = true;
    return m_files;
}

void BrvWadoStudyFiles::discard()
{
    std::lock_guard lock(m_mutex);
    // Clearing m_kept undoes an earlier keep, so the files go now whatever came before.
    m_kept = false;
    m_discarded = true;   // a read still under way on the transport's thread writes nothing more
    removeFiles();
}

bool BrvWadoStudyFiles::beginFile()
{
    // The name is numbered from the count so far: the first part is instance-000001.dcm and the
    // twelfth is instance-000012.dcm. The width of 6 is a minimum, so larger numbers simply grow
    // longer.
    const QString path =
        QDir(m_folder).filePath(QStringLiteral("instance-%1.dcm").arg(m_files.size() + 1, 6, 10, QLatin1Char('0')));
    // A file of its own, never one that was there: patient data, private to the user.
    m_descriptor = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // On failure the path is not added to m_files, so removeFiles never deletes a file this sink
    // did not create. For example, a leftover instance-000001.dcm in the folder makes O_EXCL fail
    // here with writeFailed.
    if (m_descriptor < 0)
        return failWriting(QString::fromLocal8Bit(std::strerror(errno)));
    m_files << path;
    return true;
}

bool BrvWadoStudyFiles::writeToFile(QByteArrayView bytes)
{
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    // ::write may take fewer bytes than asked. The loop moves past what it took until nothing is
    // left.
    while (left > 0) {
        const ssize_t written = ::write(m_descriptor, data, static_cast<size_t>(left));
        // A write interrupted by a signal before writing anything is retried.
        if (written < 0 && errno == EINTR)
            continue;
        // Zero bytes written also counts as failure, so the loop cannot spin forever.
        if (written <= 0)
            return failWriting(QString::fromLocal8Bit(std::strerror(errno)));
        data += written;
        left -= written;
    }
    return true;
}

bool BrvWadoStudyFiles::endFile()
{
    // The descriptor is cleared before close, so even if close fails, removeFiles will not close
    // it a second time.
    const int descriptor = std::exchange(m_descriptor, -1);
    if (::close(descriptor) != 0)
        return failWriting(QString::fromLocal8Bit(std::strerror(errno)));
    return true;
}

bool BrvWadoStudyFiles::failWriting(const QString& reason)
{
    // Returns false so each handler can pass the result straight back to the splitter.
    m_failedKind = BrvWadoError::Kind::writeFailed;
    m_failure = BrvWadoError(BrvWadoError::Kind::writeFailed).localizedDescription() + QStringLiteral(": ") + reason;
    return false;
}

void BrvWadoStudyFiles::removeFiles()
{
    // Closes a file left half-written by a failure, or by a discard in the middle of a part,
    // before deleting it.
    if (m_descriptor >= 0)
        ::close(std::exchange(m_descriptor, -1));
    for (const QString& file : std::as_const(m_files))
        QFile::remove(file);
    // Clearing the list means a second call removes nothing, e.g. when discard is followed by the
    // destructor.
    m_files.clear();
}
