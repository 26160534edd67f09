#pragma once

#include <QFile>
#include <QList>
#include <QString>

#include <optional>

#include <unistd.h>

// A process as /proc shows it: "pid (name) state ppid pgrp ...", fields counted from the end of the
// name, which may hold anything.
struct ProcessStatus {
    char state = 0;
    qint64 group = 0;
    double processorSeconds = 0;   // user and system time of all its threads so far

    // A zombie has let go of everything and runs no more; its parent reaps it.
    bool hasEnded() const { return state == 'Z' || state == 'X'; }
};

// None when there is no such process.
inline std::optional<ProcessStatus> processStatus(qint64 processId)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(processId));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    const qsizetype afterName = line.lastIndexOf(')');
    if (afterName < 0)
        return std::nullopt;
    const QList<QByteArray> fields = line.mid(afterName + 2).split(' ');
    if (fields.size() < 13 || fields[0].isEmpty())
        return std::nullopt;
    // utime and stime, in clock ticks.
    const double ticks = double(fields[11].toLongLong() + fields[12].toLongLong());
    return ProcessStatus{fields[0].at(0), fields[2].toLongLong(), ticks / double(::sysconf(_SC_CLK_TCK))};
}

// Ended, whether reaped yet or not.
inline bool hasEnded(qint64 processId)
{
    const std::optional<ProcessStatus> status = processStatus(processId);
    return !status || status->hasEnded();
}
