#include "KorDCMNetwork/Internal/IncomingFileStream.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

IncomingFileStream::Consumer::Consumer(const QString& path)
{
    m_descriptor = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (m_descriptor < 0)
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
        const ssize_t written = ::write(m_descriptor, bytes, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            failWith("written", written < 0 ? errno : ENOSPC);
            break;
        }
        bytes += written;
        left -= written;
    }
    // Taken in full even after a failure: the rest of the data set is dropped, not stalled on.
    return length;
}

bool IncomingFileStream::Consumer::close(QString& error)
{
    if (m_descriptor >= 0) {
        const int descriptor = m_descriptor;
        m_descriptor = -1;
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
                      .arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(code)));
}

IncomingFileStream::IncomingFileStream(const QString& path) : DcmOutputStream(&m_consumer), m_consumer(path) {}

IncomingFileStream::~IncomingFileStream() = default;

bool IncomingFileStream::finish(QString& error)
{
    DcmOutputStream::flush();
    return m_consumer.close(error);
}
