/*
 * Removes what an abrupt end left behind, in two steps. snapshot lists candidate files before
 * anything receives; run later checks the stored ones against the paths the DicomImage records
 * hold. It then deletes unreferenced stored files, temporary copies and partial files. Files that
 * arrive between the two calls are not in the snapshot, so they stay.
 */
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
            // Each recorded path is resolved the way the storage area resolves it; a path leading
            // outside the storage folder resolves empty and is dropped.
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

StartupCleanup::Snapshot StartupCleanup::snapshot(DicomDB& database, const QStringList& partialFiles)
{
    // A database rebuilt from the stored files has just recorded them all, so an empty snapshot
    // makes run do nothing.
    if (database.recoveredFromStoredFiles())
        return {};
    const LocalStorageArea& storage = database.storageArea();
    return Snapshot{storage.storagePlaces(), storage.temporaryCopies(), partialFiles};
}

StartupCleanup::Result StartupCleanup::run(DicomDB& database, const Snapshot& snapshot)
{
    Result removed;
    if (snapshot.storedFiles.isEmpty() && snapshot.temporaryCopies.isEmpty() && snapshot.partialFiles.isEmpty())
        return removed;
    QSet<QString> referenced;
    try {
        referenced = referencedFiles(database);
    } catch (const std::exception& error) {
        Log::error(error);   // which files are referenced is not known: none is removed
        return removed;
    }
    LocalStorageArea& storage = database.storageArea();
    QStringList unreferenced;
    for (const QString& file : snapshot.storedFiles) {
        // Both forms are tried: storagePlaces gives root-joined paths, while fileURL gives a
        // canonical path for an absolute recorded one.
        if (!referenced.contains(file) && !referenced.contains(QFileInfo(file).canonicalFilePath()))
            unreferenced << storage.recordedPath(file);
    }
    // Going back to recorded paths lets removeStoredFiles confine deletion to the storage folder
    // and count the freed bytes.
    removed.unreferencedFiles = storage.removeStoredFiles(unreferenced);
    removed.temporaryCopies = removeAll(snapshot.temporaryCopies);
    removed.partialFiles = removeAll(snapshot.partialFiles);
    if (removed != Result())
        Log::d(QStringLiteral("Removed what an earlier run left behind: %1 stored files no record refers to, %2 temporary "
                              "copies, %3 partial received files")
                   .arg(QString::number(removed.unreferencedFiles), QString::number(removed.temporaryCopies),
                        QString::number(removed.partialFiles)));
    return removed;
}
