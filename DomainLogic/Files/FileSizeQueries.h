#pragma once

#include "KorUtils/KorUtilsError.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Questions about the space files take on disk, read from the file system on every call.
namespace FileSizeQueries {

// True when the path is a directory that can be reached (symbolic links followed); false for
// anything else. Throws FileQueryError when the path cannot be examined (it does not exist, say).
bool isDirectoryAndReachable(const QString& path);

// The bytes the directory's entries occupy on disk: its immediate entries, or every entry below it
// (folders themselves, hidden files and entries of packages included). None when the path is no
// directory; throws FileQueryError when the directory or an entry cannot be read: a partial sum is
// never returned.
std::optional<qint64> directoryTotalAllocatedSize(const QString& path, bool includingSubfolders);

// The file's size, or its creation time; none (after one console line) when it cannot be read, and
// none for a directory or a file system that keeps no creation time.
std::optional<qint64> fileSize(const QString& path);
std::optional<QDateTime> dateCreated(const QString& path);

} // namespace FileSizeQueries

class FileQueryError final : public KorUtilsError {
public:
    explicit FileQueryError(const QString& reason) : KorUtilsError(reason.toStdString()) {}
};
