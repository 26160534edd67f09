#include "KorDCMNetwork/Internal/IncomingFolder.h"

#include "KorDCMNetwork/Internal/IncomingFileSystem.h"
#include "KorDCMNetwork/Internal/SharedFolderSync.h"
#include "KorUtils/Files/PrivateFolder.h"
#include "KorUtils/Files/SystemErrorText.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

thread_local bool newFilesArePrivate = false;

// The listener's own folder inside the chosen one.
const QString privateFolderName = QStringLiteral(".brivelgateway-incoming");

// "<id>.dcm" and ".<id>.dcm.part", as reserve() names them.
const QString idPattern = QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
const QRegularExpression receivedName(QStringLiteral("^%1\\.dcm$").arg(idPattern));
const QRegularExpression partName(QStringLiteral("^\\.%1\\.dcm\\.part$").arg(idPattern));

QString privateFolderOf(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()) + QLatin1Char('/') + privateFolderName;
}

// The regular files of the folder with a name of the pattern; links are never taken.
QFileInfoList filesNamed(const QString& folder, const QRegularExpression& pattern)
{
    QFileInfoList found;
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (pattern.match(entry.fileName()).hasMatch())
            found << entry;
    }
    return found;
}

QStringList pathsOf(const QFileInfoList& files)
{
    QStringList paths;
    for (const QFileInfo& file : files)
        paths << file.absoluteFilePath();
    return paths;
}

} // namespace

std::optional<IncomingFolder> IncomingFolder::open(const QString& path, QString& error,
                                                   std::shared_ptr<IncomingFileSystem> fileSystem)
{
    if (path.trimmed().isEmpty()) {
        error = QStringLiteral("No incoming folder was given.");
        return std::nullopt;
    }
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QFileInfo info(absolute);
    if (!info.exists()) {
        // Received files are patient data: a folder we make is the user's alone. One that exists keeps
        // the mode its owner gave it.
        try {
            PrivateFolder::ensure(absolute);
        } catch (const PrivateFolderError& failure) {
            error = QStringLiteral("The incoming folder %1 cannot be created: %2")
                        .arg(absolute, QString::fromStdString(failure.what()));
            return std::nullopt;
        }
    } else if (!info.isDir()) {
        error = QStringLiteral("The incoming folder %1 is not a folder.").arg(absolute);
        return std::nullopt;
    }
    if (::access(encoded(absolute).constData(), W_OK | X_OK) != 0) {
        error = QStringLiteral("The incoming folder %1 cannot be written: %2").arg(absolute, systemErrorText(errno));
        return std::nullopt;
    }
    const QString own = privateFolderOf(absolute);
    const bool made = !QFileInfo::exists(own);
    try {
        PrivateFolder::ensure(own);
    } catch (const PrivateFolderError& failure) {
        error = QStringLiteral("The incoming folder %1 cannot be written: %2").arg(absolute, QString::fromStdString(failure.what()));
        return std::nullopt;
    }
    if (!fileSystem)
        fileSystem = IncomingFileSystem::system();
    // The files acknowledged in a folder made just now are only as durable as the folder's own name.
    if (made && fileSystem->syncDirectory(encoded(absolute).constData()) != 0) {
        error = QStringLiteral("The incoming folder %1 cannot be written: %2").arg(absolute, systemErrorText(errno));
        ::rmdir(encoded(own).constData());   // made again, and synced, by the next start
        return std::nullopt;
    }
    return IncomingFolder(own, std::move(fileSystem));
}

QStringList IncomingFolder::receivedFiles(const QString& path)
{
    QFileInfoList files = filesNamed(privateFolderOf(path), receivedName) + filesNamed(path, receivedName);
    std::stable_sort(files.begin(), files.end(),
                     [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() < b.lastModified(); });
    return pathsOf(files);
}

QStringList IncomingFolder::partFiles(const QString& path)
{
    return pathsOf(filesNamed(privateFolderOf(path), partName));
}

bool IncomingFolder::makeNewFilesPrivateOnThisThread()
{
    // A file made here and then reopened with truncation by its writer costs ext4 a flush on
    // close (its guard for files replaced by truncation): several times the cost of writing it.
    // With a umask of this thread's own, the writer creates the file private itself.
    if (::unshare(CLONE_FS) != 0)
        return false;
    ::umask(0077);
    newFilesArePrivate = true;
    return true;
}

std::optional<IncomingFolder::Reservation> IncomingFolder::reserve(QString& error) const
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    Reservation reservation{m_path + QStringLiteral("/.") + id + QStringLiteral(".dcm.part"),
                            m_path + QLatin1Char('/') + id + QStringLiteral(".dcm")};
    if (newFilesArePrivate)
        return reservation;
    const int descriptor =
        ::open(encoded(reservation.partPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        error = QStringLiteral("A file cannot be created in the incoming folder: %1").arg(systemErrorText(errno));
        return std::nullopt;
    }
    ::close(descriptor);
    return reservation;
}

bool IncomingFolder::commit(const Reservation& reservation, QString& error) const
{
    const QByteArray from = encoded(reservation.partPath);
    const QByteArray to = encoded(reservation.finalPath);
    if (m_fileSystem->renameNoReplace(from.constData(), to.constData()) != 0) {
        int code = errno;
        bool renamed = false;
        if (code == EINVAL || code == ENOSYS) {
            // A file system without no-replace renames: a hard link fails on an existing name just as well.
            renamed = ::link(from.constData(), to.constData()) == 0;
            if (renamed)
                ::unlink(from.constData());
            else
                code = errno;
        }
        if (!renamed) {
            error = QStringLiteral("A received file cannot be given its name: %1").arg(systemErrorText(code));
            return false;
        }
    }
    // Files of several associations that get their names at the same time share one sync.
    if (const int code = m_folderSync->syncAfterChange(); code != 0) {
        // Its name might not survive a power cut: the sender is told it is not stored, so it goes.
        ::unlink(to.constData());
        error = QStringLiteral("The name of a received file cannot be synced to disk: %1").arg(systemErrorText(code));
        return false;
    }
    return true;
}

IncomingFolder::IncomingFolder(QString path, std::shared_ptr<IncomingFileSystem> fileSystem)
    : m_path(std::move(path)),
      m_fileSystem(std::move(fileSystem)),
      m_folderSync(std::make_shared<SharedFolderSync>(
          [fileSystem = m_fileSystem, folder = encoded(m_path)] { return fileSystem->syncDirectory(folder.constData()); }))
{
}

void IncomingFolder::discard(const Reservation& reservation) const
{
    ::unlink(encoded(reservation.partPath).constData());
}
