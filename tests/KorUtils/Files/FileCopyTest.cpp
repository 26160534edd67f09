/*
 * Checks FileCopy::toNewFile, which returns 0 on success or an errno value. A copy must land in a
 * new file of mode 0600 even when neither name is valid UTF-8. A target that already exists, a
 * named pipe as the source, or a missing source must each give the matching errno and leave no new
 * file behind.
 */
#include "KorUtils/Files/FileCopy.h"

#include "tests/support/TestHome.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

QByteArray contentOf(const NativePath& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "<none>";
    QByteArray content;
    char block[4096];
    for (ssize_t read = 0; (read = ::read(fd, block, sizeof block)) > 0;)
        content.append(block, read);
    ::close(fd);
    return content;
}

bool exists(const NativePath& path)
{
    struct stat status {};
    // lstat does not follow symlinks, so even a dangling link counts as something there.
    return ::lstat(path.constData(), &status) == 0;
}

} // namespace

TEST(FileCopyTest, CopiesToANewPrivateFileWhateverBytesTheNamesHoldAndLeavesNothingWhenItCannot)
{
    TestHome home;
    const NativePath folder(home.path());
    // About 300 000 bytes span many of contentOf's 4096-byte blocks, and the tail marks the very
    // end.
    const QByteArray content = QByteArray(300'000, 'x') + "end";
    const NativePath latin1 = folder.child("M\xFCller.dcm");   // a Latin-1 system's "Müller"
    const int made = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(made, 0);
    ASSERT_EQ(::write(made, content.constData(), size_t(content.size())), content.size());
    ::close(made);
    const NativePath pipe = folder.child("pipe");
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    const NativePath taken = folder.child("taken");
    ASSERT_FALSE(home.writeFile(QStringLiteral("taken"), "kept").isEmpty());

    const struct {
        const char* name;
        NativePath source;
        NativePath target;
        int error;
        QByteArray targetContent;   // "<none>": nothing there
    } cases[] = {
        {"a name that is no UTF-8, to another", latin1, folder.child("copy-\x81.dcm"), 0, content},
        {"to a file that exists", latin1, taken, EEXIST, "kept"},
        {"a named pipe", pipe, folder.child("from-pipe"), EINVAL, "<none>"},
        {"nothing there", folder.child("missing"), folder.child("from-missing"), ENOENT, "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case checks the returned errno, then the target's bytes; on EEXIST the earlier
        // content must remain.
        EXPECT_EQ(FileCopy::toNewFile(c.source, c.target), c.error);
        EXPECT_EQ(contentOf(c.target), c.targetContent);
        if (c.error == 0) {
            struct stat status {};
            ASSERT_EQ(::stat(c.target.constData(), &status), 0);
            // Masking with 0777 drops the file-type bits so that only the permission bits are
            // compared.
            EXPECT_EQ(status.st_mode & 0777, 0600u);
        } else if (c.targetContent == "<none>") {
            EXPECT_FALSE(exists(c.target));
        }
    }
}
