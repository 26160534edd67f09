#include "BrivelGateway/LocalStore/DBService.h"

#include "BrivelGateway/LocalStore/DicomDB.h"
#include "BrivelGateway/LocalStore/DicomElementValues.h"
#include "BrivelGateway/LocalStore/GatewayImportError.h"
#include "BrivelGateway/LocalStore/LocalStorageArea.h"
#include "KorDCMCore/DicomFile.h"
#include "KorUtils/Files/FileCopy.h"
#include "KorUtils/Files/PrivateFolder.h"
#include "KorUtils/Files/SystemErrorText.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The private folder for the temporary copy, or the import's own failure.
QString temporaryFolderOf(const LocalStorageArea& storage)
{
    try {
        return storage.temporaryFolder();
    } catch (const PrivateFolderError& error) {
        throw GatewayImportError(GatewayImportError::Kind::copyToTemporaryFailed, QString::fromUtf8(error.what()));
    }
}

[[nodiscard]] bool syncData(const QString& path)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool synced = ::fdatasync(descriptor) == 0;
    const int error = errno;
    ::close(descriptor);
    errno = error;
    return synced;
}

qint64 sizeOf(const NativePath& path)
{
    struct stat status {};
    return ::stat(path.constData(), &status) == 0 ? qint64(status.st_size) : 0;
}

} // namespace

DBService::DBService(DicomDB& database) : m_database(database), m_storage(database.storageArea()) {}

ImportedFileRecord DBService::importFile(const NativePath& path, SourceUse use)
{
    try {
        return importInto(path, use);
    } catch (const GatewayImportError& error) {
        // The copy's own errors do not always say why (Qt's copy reports a failed write only).
        if (error.refusesTheFile() || error.isDiskFull() || !isStorageFull(sizeOf(path)))
            throw;
        throw GatewayImportError(error.kind(), error.underlying(), true);
    }
}

bool DBService::isStorageFull(qint64 fileSize) const
{
    // Room for the file and a little more: the database's journal and the folders' entries.
    constexpr qint64 margin = 1024 * 1024;
    try {
        const QStorageInfo volume(m_storage.storageRootURL());
        return volume.isValid() && volume.bytesAvailable() < fileSize + margin;
    } catch (const std::exception&) {
        return false;
    }
}

ImportedFileRecord DBService::importInto(const NativePath& path, SourceUse use)
{
    using Kind = GatewayImportError::Kind;
    if (path.isEmpty())
        throw GatewayImportError(Kind::invalidSourceURL);

    // The copy is private to the user and on the storage folder's file system, so the move is a rename.
    const QString extension = QFileInfo(path.toString()).suffix();
    const QString temporary = temporaryFolderOf(m_storage) + QLatin1Char('/')
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + (extension.isEmpty() ? QString() : QLatin1Char('.') + extension);
    // A handed-over file is linked when it lies on the same file system: no bytes are copied.
    const bool linked = use == SourceUse::handOver
        && ::link(path.constData(), QFile::encodeName(temporary).constData()) == 0;
    if (!linked) {
        if (const int error = FileCopy::toNewFile(path, temporary))
            throw GatewayImportError(Kind::copyToTemporaryFailed, systemErrorText(error), error == ENOSPC);
    }
    PrivateFolder::makeFilePrivate(temporary);
    // A handed-over source goes once the import is done: a copy of it must be on the disk by then.
    if (use == SourceUse::handOver && !linked && !syncData(temporary)) {
        const QString reason = systemErrorText();
        QFile::remove(temporary);
        throw GatewayImportError(Kind::copyToTemporaryFailed, reason);
    }

    std::optional<DicomFile> file = DicomFile::open(temporary);
    if (!file) {
        QFile::remove(temporary);
        throw GatewayImportError(Kind::dicomParseFailed);
    }
    const QStringList stored = m_storage.moveFilesIntoStorage({temporary});
    if (stored.isEmpty()) {
        QFile::remove(temporary);
        throw GatewayImportError(Kind::moveToLocalDirectoryFailed);
    }
    file->setFilePath(stored.first());
    std::optional<ImportedFileRecord> record;
    QString reason;
    try {
        // Received files come in streams: theirs may wait a moment to share a commit.
        record = m_database.storeDicomElements(DicomElementValues::parsedDicomFile(*file),
                                               use == SourceUse::handOver ? DicomDB::CommitTiming::gathered
                                                                          : DicomDB::CommitTiming::soon);
    } catch (const GatewayDatabaseError& error) {
        // Never empty: an empty reason says the file itself lacked the identifiers.
        reason = error.underlying().isEmpty() ? QString::fromUtf8(error.what()) : error.underlying();
    }
    if (!record) {
        // Nothing refers to the stored copy; the caller still has the source.
        m_storage.removeStoredFiles({m_storage.recordedPath(stored.first())});
        throw GatewayImportError(Kind::databaseSaveRejected, reason);
    }
    return *record;
}

QString DBService::keepFailedFile(const QString& path)
{
    return m_storage.keepFailedFile(path);
}
