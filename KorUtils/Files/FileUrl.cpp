/*
 * Path helpers. They list the paths the process may read, tell a JPEG by its first two bytes and
 * an archive by its suffix, join a relative name onto a folder, and test for a directory.
 */
#include "KorUtils/Files/FileUrl.h"

#include "KorUtils/Files/SystemErrorText.h"
#include "KorUtils/Log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace FileUrl {

QStringList getAccess(const QStringList& paths)
{
    QStringList readable;
    // Paths keep their given order, and unreadable or missing ones are left out.
    for (const QString& path : paths) {
        if (::access(QFile::encodeName(path).constData(), R_OK) == 0)
            readable << path;
    }
    return readable;
}

bool isJPEG(const QString& path)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        // Imported files are patient files: the line names the path only by its hash.
        const QByteArray pathHash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex();
        Log::d(QStringLiteral("Error reading file ") + QString::fromLatin1(pathHash) + QStringLiteral(": ")
                   + systemErrorText(),
               LogSite(QStringLiteral("isJPEG()"), QStringLiteral(__FILE__), __LINE__));
        return false;
    }
    unsigned char marker[2] = {};
    qsizetype total = 0;
    // read() may return fewer bytes than asked, so the loop goes on until two bytes arrive, the
    // file ends or an error occurs. For example, a one-byte file ends with total 1 and gives
    // false.
    while (total < 2) {
        const ssize_t count = ::read(descriptor, marker + total, 2 - total);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        total += count;
    }
    ::close(descriptor);
    // 0xFF 0xD8 is the JPEG start-of-image marker.
    return total == 2 && marker[0] == 0xFF && marker[1] == 0xD8;
}

bool isArchive(const QString& path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    // The suffix is the text after the last dot, lowered, so "a.ZIP" and "b.tar.zip" count and
    // "c.zip.gz" does not.
    return extension == QStringLiteral("zip") || extension == QStringLiteral("rar");
}

std::optional<QString> fileInside(const QString& folder, const QString& name)
{
    // A ".." segment is refused, but "a/..b" passes, since its segment is "..b" and not "..".
    if (name.isEmpty() || QDir::isAbsolutePath(name) || name.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return std::nullopt;
    return QDir(folder).filePath(name);
}

bool isDirectory(const QString& path)
{
    // QFileInfo follows links, so a link to a directory counts as one.
    return QFileInfo(path).isDir();
}

} // namespace FileUrl
