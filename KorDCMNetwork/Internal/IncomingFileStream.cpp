#include "KorDCMNetwork/Internal/IncomingFileStream.h"

#include "KorDCMNetwork/Internal/IncomingFileSystem.h"
#include "KorUtils/Files/SystemErrorText.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace {

// How many bytes are written before they are handed to the disk: runs long enough for the disk,
// short enough that even a CT slice of half a megabyte is partly on disk when its last byte arrives.
constexpr off_t writeBackStep = 256 * 1024;

} // namespace

IncomingFileStream::Consumer::Consumer(const QString& path, IncomingFileSystem& fileSystem) : m_fileSystem(fileSystem)
{
    m_descriptor = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (m_descriptor < 0) {
        failWith("opened", errno);
        return;
    }
    m_written = ::lseek(m_descriptor, 0, SEEK_END);
    if (m_written < 0)
        failWith("opened", errno);
}

IncomingFileStream::Consumer::~Consumer()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

offile_off_t IncomingFileStream::Consumer::avail() const
{
    return std::numeric_limits<offile_off_t>::max();
}

offile_off_t IncomingFileStream::Consumer::write(const void* buffer, offile_off_t length)
{
    const auto* bytes = static_cast<const char*>(buffer);
    offile_off_t left = length;
    while (m_error.isEmpty() && left > 0) {
        const ssize_t written = m_fileSystem.write(m_descriptor, bytes, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            failWith("written", written < 0 ? errno : ENOSPC);
            break;
        }
        bytes += written;
        left -= written;
        m_written += written;
    }
    if (m_written - m_writeBackFrom >= writeBackStep)
        startWriteBack();
    // Taken in full even after a failure: the rest of the data set is dropped, not stalled on.
    return length;
}

void IncomingFileStream::Consumer::startWriteBack()
{
    if (!m_error.isEmpty() || m_descriptor < 0 || m_written == m_writeBackFrom)
        return;
    // Only a head start for the sync at the end, which alone decides: a file system that refuses
    // it is not asked again.
    if (m_writeBackWorks && m_fileSystem.startWriteBack(m_descriptor, m_writeBackFrom, m_written - m_writeBackFrom) != 0)
        m_writeBackWorks = false;
    m_writeBackFrom = m_written;
}

bool IncomingFileStream::Consumer::syncAndClose(QString& error)
{
    if (m_descriptor >= 0) {
        const int descriptor = m_descriptor;
        m_descriptor = -1;
        if (m_error.isEmpty() && m_fileSystem.syncData(descriptor) != 0)
            failWith("synced to disk", errno);
        if (::close(descriptor) != 0 && m_error.isEmpty())
            failWith("closed", errno);
    }
    error = m_error;
    return m_error.isEmpty();
}

void IncomingFileStream::Consumer::failWith(const char* what, int code)
{
    if (m_error.isEmpty())
        m_error = QStringLiteral("A received file cannot be %1: %2")
                      .arg(QLatin1String(what), systemErrorText(code));
}

IncomingFileStream::IncomingFileStream(const QString& path, IncomingFileSystem& fileSystem)
    : DcmOutputStream(&m_consumer), m_consumer(path, fileSystem)
{
}

IncomingFileStream::~IncomingFileStream() = default;

bool IncomingFileStream::finishWriting(QString& error)
{
    DcmOutputStream::flush();
    m_consumer.startWriteBack();
    error = m_consumer.error();
    return error.isEmpty();
}

bool IncomingFileStream::finish(QString& error)
{
    DcmOutputStream::flush();
    return m_consumer.syncAndClose(error);
}
