/*
 * Answers size and date questions by calling the POSIX stat family on every call, with no caching.
 * A failure becomes a FileQueryError that carries the system error text. The reachability check
 * and the directory sum let that error reach the caller. fileSize and dateCreated handle failure
 * themselves: they log one line and return none.
 */
#include "DomainLogic/Files/FileSizeQueries.h"

#include "KorUtils/Files/SystemErrorText.h"
#include "KorUtils/Log.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTimeZone>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

struct stat statOf(const QString& path, bool followLinks)
{
    struct stat info {};
    const QByteArray name = QFile::encodeName(path);
    // followLinks picks stat, which describes a link's target, or lstat, which describes the link
    // itself. The error text is read straight after the failed call, before anything else can
    // change it.
    const int result = followLinks ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info);
    if (result != 0)
        throw FileQueryError(systemErrorText());
    return info;
}

qint64 allocatedSize(const QString& path)
{
    // st_blocks counts 512-byte units, so 8 blocks give 4096 bytes. Because lstat is used, a
    // symbolic link found in the walk is counted as the link itself, not as its target.
    return static_cast<qint64>(statOf(path, false).st_blocks) * 512;
}

} // namespace

namespace FileSizeQueries {

bool isDirectoryAndReachable(const QString& path)
{
    return S_ISDIR(statOf(path, true).st_mode);
}

std::optional<qint64> directoryTotalAllocatedSize(const QString& path, bool includingSubfolders)
{
    if (!isDirectoryAndReachable(path))
        return std::nullopt;
    const QDir::Filters filters = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    // This is checked only when subfolders are excluded: an unreadable directory then throws
    // instead of adding up to 0.
    if (!includingSubfolders && ::access(QFile::encodeName(path).constData(), R_OK | X_OK) != 0)
        throw FileQueryError(systemErrorText());
    QDirIterator entries(path, filters,
                         includingSubfolders ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    qint64 total = 0;
    while (entries.hasNext())
        total += allocatedSize(entries.next());
    return total;
}

std::optional<qint64> fileSize(const QString& path)
{
    try {
        const struct stat info = statOf(path, true);
        if (S_ISDIR(info.st_mode))
            return std::nullopt;
        return static_cast<qint64>(info.st_size);
    } catch (const FileQueryError& error) {
        Log::error(error, LogSite(QStringLiteral("fileSize()"), QStringLiteral(__FILE__), __LINE__));
        return std::nullopt;
    }
}

std::optional<QDateTime> dateCreated(const QString& path)
{
    struct statx info {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_BTIME, &info) != 0) {
        Log::error(FileQueryError(systemErrorText()),
                   LogSite(QStringLiteral("dateCreated()"), QStringLiteral(__FILE__), __LINE__));
        return std::nullopt;
    }
    // statx can succeed and still leave the birth time unfilled when the file system keeps none.
    // The mask shows which fields were filled.
    if (!(info.stx_mask & STATX_BTIME))
        return std::nullopt;
    // Seconds and nanoseconds combine into milliseconds: 5 s and 250000000 ns give 5250 ms, read
    // as UTC.
    return QDateTime::fromMSecsSinceEpoch(info.stx_btime.tv_sec * 1000 + info.stx_btime.tv_nsec / 1000000,
                                          QTimeZone::utc());
}

} // namespace FileSizeQueries
