#include "BrivelGateway/LocalStore/StartupCleanup.h"

#include "BrivelGateway/LocalStore/DicomDB.h"
#include "BrivelGateway/LocalStore/LocalStorageArea.h"
#include "BrivelGateway/LocalStore/SqlValues.h"
#include "KorUtils/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <SQLiteCpp/Statement.h>

namespace {

// The stored files the records refer to, as the storage folder lists them.
QSet<QString> referencedFiles(DicomDB& database)
{
    const LocalStorageArea& storage = database.storageArea();
    return database.perform([&storage](SQLite::Database& connection) {
        QSet<QString> files;
        SQLite::Statement query(connection, "SELECT DISTINCT pathString FROM DicomImage WHERE pathString IS NOT NULL");
        while (query.executeStep()) {
            const QString file = storage.fileURL(SqlValues::text(query.getColumn(0)).value_or(QString()));
            if (!file.isEmpty())
                files.insert(file);
        }
        return files;
    });
}

qint64 removeAll(const QStringList& files)
{
    qint64 removed = 0;
    for (const QString& file : files) {
        if (QFile::remove(file))
            ++removed;
    }
    return removed;
}

} // namespace

StartupCleanup::Result StartupCleanup::run(DicomDB& database, const QStringList& partialFiles)
{
    Result removed;
    if (database.recoveredFromStoredFiles())
        return removed;
    QSet<QString> referenced;
    try {
        referenced = referencedFiles(database);
    } catch (const std::exception& error) {
        Log::error(error);   // which files are referenced is not known: none is removed
        return removed;
    }
    const LocalStorageArea& storage = database.storageArea();
    QStringList unreferenced;
    for (const QString& file : storage.storedFiles()) {
        // Only files under the names the store gives; anything else someone put there stays.
        if (!LocalStorageArea::isStoragePlace(storage.recordedPath(file)))
            continue;
        if (!referenced.contains(file) && !referenced.contains(QFileInfo(file).canonicalFilePath()))
            unreferenced << file;
    }
    removed.unreferencedFiles = removeAll(unreferenced);
    removed.temporaryCopies = removeAll(storage.temporaryCopies());
    removed.partialFiles = removeAll(partialFiles);
    if (removed != Result())
        Log::d(QStringLiteral("Removed what an earlier run left behind: %1 stored files no record refers to, %2 temporary "
                              "copies, %3 partial received files")
                   .arg(QString::number(removed.unreferencedFiles), QString::number(removed.temporaryCopies),
                        QString::number(removed.partialFiles)));
    return removed;
}
