#pragma once

#include <QByteArray>
#include <QString>

// Removal of a folder with everything below it, whatever its entries are named (bytes that are no text,
// paths longer than the system takes in one call) and however deep it goes, with at most three
// descriptors open at a time. Links are removed, never followed.
namespace FolderTree {

// True when nothing is left at the path (also when nothing was there); false when some entry stayed.
[[nodiscard]] bool remove(const QString& path);
// The same for the entry of that name in the folder open as parentFd.
[[nodiscard]] bool removeAt(int parentFd, const QByteArray& name);

} // namespace FolderTree
