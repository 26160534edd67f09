/*
 * Redirects stdout or stderr into a temporary file at descriptor level while the object lives,
 * catching all writes through that descriptor; text() rereads the file and the destructor restores
 * the saved descriptor.
 */
#include "tests/support/CapturedOutput.h"

#include <cstdio>
#include <unistd.h>

namespace {

void flushStandardStreams()
{
    std::fflush(stdout);
    std::fflush(stderr);
}

} // namespace

CapturedOutput::CapturedOutput(Stream stream)
    : m_descriptor(stream == Stream::standardError ? STDERR_FILENO : STDOUT_FILENO)
{
    if (!m_file.open())
        qFatal("CapturedOutput: no temporary file");
    // Flushing first keeps output buffered earlier out of the file.
    flushStandardStreams();
    m_savedDescriptor = dup(m_descriptor);
    dup2(m_file.handle(), m_descriptor);
}

CapturedOutput::~CapturedOutput()
{
    flushStandardStreams();
    dup2(m_savedDescriptor, m_descriptor);
    close(m_savedDescriptor);
}

QString CapturedOutput::text()
{
    flushStandardStreams();
    QFile reader(m_file.fileName());
    if (!reader.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(reader.readAll());
}

QStringList CapturedOutput::lines()
{
    QStringList split = text().split(QLatin1Char('\n'));
    // A trailing newline yields no empty last line.
    if (!split.isEmpty() && split.last().isEmpty())
        split.removeLast();
    return split;
}
