/*
 * Reads st_blocks through lstat, which does not follow a link, so a link is judged as itself and
 * gives 0.
 */
#include "KorUtils/Files/AllocatedSize.h"

#include <QFile>

#include <sys/stat.h>

qint64 allocatedSize(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return 0;
    return static_cast<qint64>(status.st_blocks) * 512;   // st_blocks counts 512-byte units
}
