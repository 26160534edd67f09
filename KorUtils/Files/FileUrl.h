#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Small questions about files the family's applications import.
namespace FileUrl {

// The paths of the list that can be read, in order; a path that cannot be read (missing, no
// permission) is left out. There is no file coordination here: the paths are handed back as given.
QStringList getAccess(const QStringList& paths);

// True when the file starts with the JPEG start-of-image marker 0xFF 0xD8. A file that cannot be
// opened gives false and one console line with the path's SHA-256 and the system's reason.
bool isJPEG(const QString& path);

// True when the name's extension, in any letter case, is "zip" or "rar"; the file is not read.
bool isArchive(const QString& path);

// True when the path names a directory (symbolic links followed); false for anything else,
// a missing path included.
bool isDirectory(const QString& path);

// The file `name` inside the folder. Absolute names and names that climb out with ".." are refused:
// none.
std::optional<QString> fileInside(const QString& folder, const QString& name);

} // namespace FileUrl
