/*
 * Forwards each call straight to the Linux system call it names, so callers read a failure from
 * the -1 return and errno.
 */
#include "KorDCMNetwork/Internal/IncomingFileSystem.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

IncomingFileSystem::~IncomingFileSystem() = default;

ssize_t IncomingFileSystem::write(int descriptor, const void* bytes, size_t length)
{
    return ::write(descriptor, bytes, length);
}

int IncomingFileSystem::startWriteBack(int descriptor, off_t offset, off_t length)
{
    return ::sync_file_range(descriptor, offset, length, SYNC_FILE_RANGE_WRITE);
}

int IncomingFileSystem::syncData(int descriptor)
{
    return ::fdatasync(descriptor);
}

int IncomingFileSystem::renameNoReplace(const char* from, const char* to)
{
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int IncomingFileSystem::syncDirectory(const char* path)
{
    const int descriptor = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    const int result = ::fsync(descriptor);
    // Saved across close(), which may set errno itself, so the caller sees the fsync's own error.
    const int code = errno;
    ::close(descriptor);
    errno = code;
    return result;
}

std::shared_ptr<IncomingFileSystem> IncomingFileSystem::system()
{
    // One instance, made on the first call and shared by every caller.
    static const auto calls = std::make_shared<IncomingFileSystem>();
    return calls;
}
