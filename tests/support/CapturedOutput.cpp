#include "tests/support/CapturedOutput.h"

#include <cstdio>
#include <unistd.h>

CapturedOutput::CapturedOutput()
{
    if (!m_file.open())
        qFatal("CapturedOutput: no temporary file");
    std::fflush(stdout);
    m_savedDescriptor = dup(STDOUT_FILENO);
    dup2(m_file.handle(), STDOUT_FILENO);
}

CapturedOutput::~CapturedOutput()
{
    std::fflush(stdout);
    dup2(m_savedDescriptor, STDOUT_FILENO);
    close(m_savedDescriptor);
}

QString CapturedOutput::text()
{
    std::fflush(stdout);
    QFile reader(m_file.fileName());
    if (!reader.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(reader.readAll());
}

QStringList CapturedOutput::lines()
{
    QStringList split = text().split(QLatin1Char('\n'));
    if (!split.isEmpty() && split.last().isEmpty())
        split.removeLast();
    return split;
}
