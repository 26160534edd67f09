#include "KorUtils/Files/FileCopy.h"

#include "KorUtils/Files/FileDescriptor.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr size_t blockSize = 256 * 1024;

// 0 or the errno of the failure.
int copyByBlocks(int from, int to)
{
    QByteArray block(blockSize, Qt::Uninitialized);
    for (;;) {
        const ssize_t read = ::read(from, block.data(), blockSize);
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return errno;
        if (read == 0)
            return 0;
        for (ssize_t written = 0; written < read;) {
            const ssize_t now = ::write(to, block.constData() + written, size_t(read - written));
            if (now < 0 && errno == EINTR)
                continue;
            if (now < 0)
                return errno;
            written += now;
        }
    }
}

// The kernel copies without the data passing through the process (or shares it, on file systems that can);
// where it cannot, the data goes through the process block by block.
int copyData(int from, int to)
{
    if (::ioctl(to, FICLONE, from) == 0)
        return 0;
    bool copiedAny = false;
    for (;;) {
        const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, blockSize * 16, 0);
        if (copied == 0)
            return 0;
        if (copied > 0) {
            copiedAny = true;
            continue;
        }
        if (errno == EINTR)
            continue;
        const bool unsupported = errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EPERM;
        if (copiedAny || !unsupported)
            return errno;
        return copyByBlocks(from, to);
    }
}

} // namespace

namespace FileCopy {

int toNewFile(const NativePath& source, const NativePath& target)
{
    // Opened without waiting and checked on the descriptor: a named pipe would block the copy for good.
    const FileDescriptor from(::open(source.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!from.isValid())
        return errno;
    struct stat status {};
    if (::fstat(from.get(), &status) != 0)
        return errno;
    if (!S_ISREG(status.st_mode))
        return EINVAL;
    int error = 0;
    {
        const FileDescriptor to(::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!to.isValid())
            return errno;
        error = copyData(from.get(), to.get());
    }
    if (error != 0)
        ::unlink(target.constData());
    return error;
}

} // namespace FileCopy
