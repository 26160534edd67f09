#include "KorUtils/Files/FolderTree.h"

#include "KorUtils/Files/FileDescriptor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct FolderId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FolderId&) const = default;
};

std::optional<FolderId> idOf(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return std::nullopt;
    return FolderId{status.st_dev, status.st_ino};
}

struct CloseListing {
    void operator()(DIR* listing) const { ::closedir(listing); }
};

// Removes every entry of the folder that is no folder, and names a subfolder to enter next; none when only
// folders given up on are left. The listing is read anew each time, as entries go while it is read.
std::optional<QByteArray> clearFilesAndFindFolder(int folderFd, const QSet<QByteArray>& givenUp)
{
    const int listingFd = ::openat(folderFd, ".", folderFlags);
    if (listingFd < 0)
        return std::nullopt;
    const std::unique_ptr<DIR, CloseListing> listing(::fdopendir(listingFd));
    if (!listing) {
        ::close(listingFd);
        return std::nullopt;
    }
    while (const dirent* entry = ::readdir(listing.get())) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat status {};
            isFolder = ::fstatat(folderFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
        }
        if (isFolder) {
            if (!givenUp.contains(name))
                return name;
            continue;
        }
        ::unlinkat(folderFd, entry->d_name, 0);   // what stays makes the folder's own removal fail
    }
    return std::nullopt;
}

} // namespace

bool FolderTree::remove(const QString& path)
{
    const QFileInfo info(QDir::cleanPath(path));
    const FileDescriptor parent(::open(QFile::encodeName(info.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.isValid())
        return errno == ENOENT;
    return removeAt(parent.get(), QFile::encodeName(info.fileName()));
}

bool FolderTree::removeAt(int parentFd, const QByteArray& name)
{
    FileDescriptor current(::openat(parentFd, name.constData(), folderFlags));
    if (!current.isValid()) {
        if (errno == ENOENT)
            return true;
        if (errno != ENOTDIR && errno != ELOOP)
            return false;
        return ::unlinkat(parentFd, name.constData(), 0) == 0 || errno == ENOENT;   // a file or a link
    }
    const std::optional<FolderId> topId = idOf(current.get());
    if (!topId)
        return false;
    // The way down from the top: each folder's identity, name, and the subfolders it could not lose.
    // Going up through ".." instead of keeping a descriptor per level keeps the count of open
    // descriptors flat however deep the tree.
    std::vector<FolderId> ids{*topId};
    std::vector<QByteArray> names;
    std::vector<QSet<QByteArray>> givenUp(1);
    for (;;) {
        if (const std::optional<QByteArray> subfolder = clearFilesAndFindFolder(current.get(), givenUp.back())) {
            FileDescriptor child(::openat(current.get(), subfolder->constData(), folderFlags));
            const std::optional<FolderId> childId = child.isValid() ? idOf(child.get()) : std::nullopt;
            if (!childId) {
                givenUp.back().insert(*subfolder);
                continue;
            }
            ids.push_back(*childId);
            names.push_back(*subfolder);
            givenUp.emplace_back();
            current = std::move(child);
            continue;
        }
        if (names.empty())
            break;
        // The parent must still be the folder this came down from: a folder moved meanwhile ends the removal.
        FileDescriptor parent(::openat(current.get(), "..", folderFlags));
        if (!parent.isValid() || idOf(parent.get()) != ids[ids.size() - 2])
            return false;
        current = std::move(parent);
        const QByteArray emptied = names.back();
        names.pop_back();
        ids.pop_back();
        givenUp.pop_back();
        if (::unlinkat(current.get(), emptied.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT)
            givenUp.back().insert(emptied);
    }
    current = FileDescriptor();
    return ::unlinkat(parentFd, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT;
}
