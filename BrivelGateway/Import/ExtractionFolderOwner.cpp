/*
 * Names a process by its boot id, id and start time, all read from /proc, and joins them with
 * spaces into one record. stateOf splits a stored record, builds a fresh record for the same id
 * and compares the two. Where /proc gives no boot id, no record is made and every state is
 * unknown.
 */
#include "BrivelGateway/Import/ExtractionFolderOwner.h"

#include <QFile>
#include <QList>

#include <unistd.h>

namespace {

QByteArray fileText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(4096).trimmed();
}

QByteArray bootId()
{
    // Read once and kept for the life of the process.
    static const QByteArray id = fileText(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    return id;
}

// The process's start time in clock ticks since the boot: field 22 of its stat line, counted after the
// name in parentheses, which may hold anything.
std::optional<QByteArray> startTimeOf(qint64 processId)
{
    const QByteArray line = fileText(QStringLiteral("/proc/%1/stat").arg(processId));
    // The last ')' is taken because the name may itself hold ')' or spaces.
    const qsizetype afterName = line.lastIndexOf(')');
    if (afterName < 0)
        return std::nullopt;
    // Skipping ") " starts the list at field 3, so field 22 sits at index 19.
    const QList<QByteArray> fields = line.mid(afterName + 2).split(' ');
    constexpr qsizetype startTimeAfterName = 22 - 3;
    if (fields.size() <= startTimeAfterName || fields[startTimeAfterName].isEmpty())
        return std::nullopt;
    return fields[startTimeAfterName];
}

} // namespace

std::optional<QByteArray> ExtractionFolderOwner::recordOf(qint64 processId)
{
    const QByteArray boot = bootId();
    const std::optional<QByteArray> startTime = startTimeOf(processId);
    if (boot.isEmpty() || !startTime)
        return std::nullopt;
    return boot + ' ' + QByteArray::number(processId) + ' ' + *startTime;
}

std::optional<QByteArray> ExtractionFolderOwner::currentRecord()
{
    return recordOf(::getpid());
}

ExtractionFolderOwner::State ExtractionFolderOwner::stateOf(const QByteArray& record)
{
    const QList<QByteArray> fields = record.trimmed().split(' ');
    bool isNumber = false;
    const qint64 processId = fields.size() == 3 ? fields[1].toLongLong(&isNumber) : 0;
    if (!isNumber || processId <= 0 || fields[0].isEmpty() || fields[2].isEmpty() || bootId().isEmpty())
        return State::unknown;
    const std::optional<QByteArray> running = recordOf(processId);
    // An id that was used again has another start time or boot id, so it counts as gone.
    return running && *running == record.trimmed() ? State::running : State::gone;
}
