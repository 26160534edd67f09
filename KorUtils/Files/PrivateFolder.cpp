#include "KorUtils/Files/PrivateFolder.h"
#include "KorUtils/Files/SystemErrorText.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace {

constexpr mode_t privateMode = 0700;


void createParents(const QString& clean)
{
    qsizetype next = clean.startsWith(QLatin1Char('/')) ? 0 : -1;
    while ((next = clean.indexOf(QLatin1Char('/'), next + 1)) > 0) {
        const QByteArray level = QFile::encodeName(clean.left(next));
        if (::mkdir(level.constData(), privateMode) != 0 && errno != EEXIST)
            throw PrivateFolderError(clean, systemErrorText(errno));
    }
}


// True when the folder now has mode 0700; false when its file system refuses or ignores modes.
bool makePrivate(const QString& clean, const QByteArray& native)
{
    // The process's umask may have taken bits from a new folder; an old one may be too open.
    if (::chmod(native.constData(), privateMode) != 0) {
        if (PrivateFolder::isModeUnsupported(errno))
            return false;
        throw PrivateFolderError(clean, systemErrorText(errno));
    }
    struct stat status {};
    return ::stat(native.constData(), &status) == 0 && (status.st_mode & 07777) == privateMode;
}

} // namespace

bool PrivateFolder::ensure(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    const QByteArray native = QFile::encodeName(clean);
    // Called for every stored file: a folder already private is left untouched, since a chmod, even
    // to the same mode, is a change the file system must journal.
    struct stat existing {};
    if (::stat(native.constData(), &existing) == 0 && S_ISDIR(existing.st_mode) && (existing.st_mode & 07777) == privateMode)
        return true;
    createParents(clean);
    if (::mkdir(native.constData(), privateMode) != 0) {
        const int error = errno;
        struct stat status {};
        if (error != EEXIST || ::stat(native.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
            throw PrivateFolderError(clean, error == EEXIST ? QStringLiteral("a file of that name exists") : systemErrorText(error));
    }
    return makePrivate(clean, native);
}

bool PrivateFolder::createNew(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    createParents(clean);
    const QByteArray native = QFile::encodeName(clean);
    if (::mkdir(native.constData(), privateMode) != 0)
        throw PrivateFolderError(clean, systemErrorText(errno));
    try {
        return makePrivate(clean, native);
    } catch (const PrivateFolderError&) {
        ::rmdir(native.constData());
        throw;
    }
}

bool PrivateFolder::makeFilePrivate(const QString& path)
{
    constexpr mode_t privateFileMode = 0600;
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    if (::stat(native.constData(), &status) != 0)
        return false;
    return (status.st_mode & 07777) == privateFileMode || ::chmod(native.constData(), privateFileMode) == 0;
}

bool PrivateFolder::isModeUnsupported(int error)
{
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP;
}
