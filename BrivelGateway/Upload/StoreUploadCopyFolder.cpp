/*
 * Manages the hidden folder under the storage root where the converter writes JPEG-LS lossless
 * copies for upload, and removes copies that were left behind. Each call to path() builds the
 * folder path and ensures the private folder exists, and conversion writes into that path.
 * Leftover removal deletes only entries whose name matches the converter's pattern and that are
 * regular files owned by the effective user, and it counts only the removals that succeed.
 */
#include "BrivelGateway/Upload/StoreUploadCopyFolder.h"

#include "BrivelGateway/LocalStore/LocalStorageArea.h"
#include "KorDCMCore/DicomConverterWrapper.h"
#include "KorUtils/Files/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Hidden, so that it is never taken for stored files.
const QString folderName = QStringLiteral(".outgoing");

// The names the converter gives its copies.
bool isCopyName(const QString& name)
{
    // Matches "jpegls-" followed by six letters or digits and ".dcm"; for example,
    // "jpegls-a1B2c3.dcm" matches but "jpegls-a1b2.dcm" does not.
    static const QRegularExpression copyName(QStringLiteral("^jpegls-[A-Za-z0-9]{6}\\.dcm$"));
    return copyName.match(name).hasMatch();
}

// A regular file of this user's, never a link.
bool isOwnFile(const QString& path)
{
    // lstat does not follow links, so a link is never seen as a regular file.
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode)
           && status.st_uid == ::geteuid();
}

} // namespace

StoreUploadCopyFolder::StoreUploadCopyFolder(LocalStorageArea& storage) : m_storage(storage) {}

QString StoreUploadCopyFolder::path() const
{
    const QString folder = m_storage.storageRootURL() + QLatin1Char('/') + folderName;
    PrivateFolder::ensure(folder);
    return folder;
}

std::optional<QString> StoreUploadCopyFolder::convertToJPEGLossless(const QString& storedFile,
                                                                    std::optional<QString>* errorText) const
{
    return DicomConverterWrapper::convertToJPEGLossless(storedFile, path(), errorText);
}

qint64 StoreUploadCopyFolder::removeLeftoverCopies() const
{
    // Does not go through path(), so the folder is not created here; if it is missing, nothing is
    // listed and 0 is returned.
    const QDir folder(m_storage.storageRootURL() + QLatin1Char('/') + folderName);
    qint64 removed = 0;
    // Hidden and system entries are listed too, then filtered by name and ownership.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString file = folder.filePath(name);
        if (isCopyName(name) && isOwnFile(file) && QFile::remove(file))
            ++removed;
    }
    return removed;
}
