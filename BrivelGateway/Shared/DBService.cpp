/*
 * Imports one DICOM file into the local store. The source is copied into the database's temporary
 * folder under a fresh upper-case UUID name that keeps the source's extension, limited to owner
 * read and write, parsed, moved into storage, and its elements recorded. Each step that fails
 * removes the copy it left behind and throws a GatewayImportError of its own kind. The source is
 * only read.
 */
#include "BrivelGateway/Shared/DBService.h"

#include "BrivelGateway/Shared/DicomDB.h"
#include "BrivelGateway/Shared/GatewayImportError.h"
#include "KorDCMCore/DicomFile.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

DBService::DBService(DicomDB& database) : m_database(database) {}

ImportedFileRecord DBService::importFile(const QString& path)
{
    using Kind = GatewayImportError::Kind;
    // An empty path is refused before anything is written.
    if (path.isEmpty())
        throw GatewayImportError(Kind::invalidSourceURL);

    // The copy is private to the user and on the storage folder's file system, so the move is a rename.
    const QString extension = QFileInfo(path).suffix();
    const QString temporary = m_database.temporaryFolder() + QLatin1Char('/')
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + (extension.isEmpty() ? QString() : QLatin1Char('.') + extension);
    QFile source(path);
    // The UUID name keeps the target from clashing with an earlier copy. The remove clears any
    // partial file the failed copy left.
    if (!source.copy(temporary)) {
        const QString reason = source.errorString();
        QFile::remove(temporary);
        throw GatewayImportError(Kind::copyToTemporaryFailed, reason);
    }
    QFile::setPermissions(temporary, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    std::optional<DicomFile> file = DicomFile::open(temporary);
    if (!file) {
        QFile::remove(temporary);
        throw GatewayImportError(Kind::dicomParseFailed);
    }
    const QStringList stored = m_database.moveFilesIntoStorage({temporary});
    if (stored.isEmpty()) {
        QFile::remove(temporary);
        throw GatewayImportError(Kind::moveToLocalDirectoryFailed);
    }
    // The parsed file is pointed at its stored location before its elements are recorded.
    file->setFilePath(stored.first());
    const std::optional<ImportedFileRecord> record = m_database.storeDicomElements(file->dicomElements());
    if (!record) {
        // Nothing refers to the stored copy; the caller still has the source.
        QFile::remove(stored.first());
        throw GatewayImportError(Kind::databaseSaveRejected);
    }
    return *record;
}
