#pragma once

#include <QByteArray>
#include <QFile>

// The resident set of this process from /proc, for the benchmarks that report their peak memory.
namespace PeakMemory {

// A field of /proc/self/status in kilobytes ("VmRSS:" now, "VmHWM:" the peak); -1 when unreadable.
inline qint64 statusKilobytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Starts a new peak of the resident set (Linux keeps one per process); false when it cannot.
[[nodiscard]] inline bool reset()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace PeakMemory
