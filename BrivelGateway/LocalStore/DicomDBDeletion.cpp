// Deleting studies and series, pruning uploaded images, and removing files nothing refers to.
#include "BrivelGateway/LocalStore/DicomDB.h"

#include "BrivelGateway/LocalStore/LocalStorageArea.h"
#include "BrivelGateway/LocalStore/SqlValues.h"
#include "KorUtils/Log.h"

#include <SQLiteCpp/Statement.h>

namespace {

// Trimmed, without empty ones and repeats, in the order given.
QStringList deletionNormalised(const QStringList& ids)
{
    // Keeps the first copy of each trimmed id and drops blanks: [" a", "a", "", "b "] gives ["a",
    // "b"], so a repeated id is neither deleted twice nor counted twice.
    QStringList result;
    for (const QString& id : ids) {
        const QString trimmed = id.trimmed();
        if (!trimmed.isEmpty() && !result.contains(trimmed))
            result << trimmed;
    }
    return result;
}

// Runs the query with the key bound to its one parameter and adds each non-blank, trimmed first
// column to paths; the set merges a file named by several frames or series.
void collectPaths(SQLite::Database& database, const char* sql, qint64 key, QSet<QString>& paths)
{
    SQLite::Statement query(database, sql);
    query.bind(1, static_cast<int64_t>(key));
    while (query.executeStep()) {
        const QString path = QString::fromStdString(query.getColumn(0).getString()).trimmed();
        if (!path.isEmpty())
            paths.insert(path);
    }
}

// Images name only their series, so a study's files are reached through its series.
const char* const pathsOfStudy = "SELECT i.pathString FROM DicomImage i JOIN Series s ON i.series = s.pk "
                                 "WHERE s.study = ? AND i.pathString IS NOT NULL";
const char* const pathsOfSeries = "SELECT pathString FROM DicomImage WHERE series = ? AND pathString IS NOT NULL";

} // namespace

// Resolves, collects and deletes inside one write call, so the parents' states are refreshed in
// the same change; ids that resolve to no row count as failed. Files go only after the write has
// returned, and only those no remaining image names.
LocalDeleteResult DicomDB::deleteResolved(const QStringList& ids, const Resolver& resolve, const char* pathsSql,
                                          const char* deleteSql, const char* parentSql)
{
    QSet<QString> paths;
    const qint64 deleted = write([&](SQLite::Database& database) -> qint64 {
        SQLite::Statement remove(database, deleteSql);   // the children go with the record
        qint64 count = 0;
        QSet<qint64> parents;
        for (const QString& id : ids) {
            const std::optional<qint64> found = resolve(database, id);
            if (!found)
                continue;
            // The paths are read before the delete, which takes the image rows with it.
            collectPaths(database, pathsSql, *found, paths);
            // With a parent query, as deleteLocalSeries passes, the parents set holds each study
            // once however many of its series go.
            if (parentSql) {
                SQLite::Statement parent(database, parentSql);
                parent.bind(1, static_cast<int64_t>(*found));
                if (parent.executeStep())
                    parents.insert(parent.getColumn(0).getInt64());
            }
            remove.bind(1, static_cast<int64_t>(*found));
            remove.exec();
            remove.reset();
            ++count;
        }
        // A parent's state follows its children: the next import folds its change into it.
        refreshSyncStates(database, {}, parents);
        return count;
    });
    removeFilesLeftBehind(paths);
    // For example three ids of which one resolves to nothing give {3, 2, 1}.
    return {ids.size(), deleted, std::max<qint64>(ids.size() - deleted, 0)};
}

LocalDeleteResult DicomDB::deleteLocalStudy(const QStringList& ids)
{
    const QStringList studies = deletionNormalised(ids);
    if (studies.isEmpty())
        return {};
    return deleteResolved(
        studies, [this](SQLite::Database& database, const QString& id) { return findStudy(database, id); }, pathsOfStudy,
        "DELETE FROM Study WHERE pk = ?");
}

LocalDeleteResult DicomDB::deleteLocalSeries(const QString& studyID, const QStringList& seriesIDs)
{
    const QStringList series = deletionNormalised(seriesIDs);
    const qint64 requested = series.size();
    // A blank study id fails every series: two series ids give {2, 0, 2}.
    if (studyID.trimmed().isEmpty() || series.isEmpty())
        return {requested, 0, requested};
    return deleteResolved(
        series,
        [this, &studyID](SQLite::Database& database, const QString& id) -> std::optional<qint64> {
            // The study is looked up again for each series inside the write; when it is missing
            // every series is unresolved and counted as failed.
            const std::optional<qint64> study = findStudy(database, studyID);
            return study ? findSeries(database, id, *study) : std::nullopt;
        },
        pathsOfSeries, "DELETE FROM Series WHERE pk = ?", "SELECT study FROM Series WHERE pk = ?");
}

// Takes images synced before the cutoff, then every series and study left empty, recomputes all
// sync states, and afterwards removes the files no remaining image names.
LocalPruneResult DicomDB::pruneSyncedImages(const QDateTime& olderThan)
{
    LocalPruneResult result;
    QSet<QString> paths;
    write([&](SQLite::Database& database) {
        SQLite::Statement eligible(database, "SELECT pk, pathString FROM DicomImage "
                                             "WHERE syncState = 1 AND uploadDate IS NOT NULL AND uploadDate < ?");
        eligible.bind(1, SqlValues::seconds(olderThan));
        QList<qint64> images;
        while (eligible.executeStep()) {
            images << eligible.getColumn(0).getInt64();
            if (!eligible.getColumn(1).isNull()) {
                const QString path = QString::fromStdString(eligible.getColumn(1).getString()).trimmed();
                if (!path.isEmpty())
                    paths.insert(path);
            }
        }
        result.eligibleImageCount = images.size();
        if (images.isEmpty())
            return;
        SQLite::Statement remove(database, "DELETE FROM DicomImage WHERE pk = ?");
        for (qint64 image : images) {
            remove.bind(1, static_cast<int64_t>(image));
            // exec gives the rows changed, so an image already gone adds nothing and shows in
            // failedImageCount.
            result.deletedImageCount += remove.exec();
            remove.reset();
        }
        // Every empty series and study goes, not only those emptied now.
        result.deletedSeriesCount =
            database.exec("DELETE FROM Series WHERE NOT EXISTS (SELECT 1 FROM DicomImage WHERE series = Series.pk)");
        // Studies go after series, so a study emptied by the series delete goes too.
        result.deletedStudyCount =
            database.exec("DELETE FROM Study WHERE NOT EXISTS (SELECT 1 FROM Series WHERE study = Study.pk)");
        refreshAllSyncStates(database);
    });
    // With nothing eligible no file is removed and no change is announced.
    if (result.eligibleImageCount > 0) {
        result.deletedFileCount = removeFilesLeftBehind(paths);
        notifyLocalSyncStateChanged();
    }
    // For example five eligible and four deleted give one failed; never below zero.
    result.failedImageCount = std::max<qint64>(result.eligibleImageCount - result.deletedImageCount, 0);
    return result;
}

// A path shared by several image rows stays until the last row naming it is gone; the count is
// what the storage reports removed.
qint64 DicomDB::removeUnreferencedFiles(const QSet<QString>& paths)
{
    if (paths.isEmpty())
        return 0;
    const QStringList unreferenced = read([&paths](SQLite::Database& database) {
        QStringList found;
        // LIMIT 1 makes this an existence test; a step with no row means no image names the path.
        SQLite::Statement referenced(database, "SELECT 1 FROM DicomImage WHERE pathString = ? LIMIT 1");
        for (const QString& path : paths) {
            referenced.bind(1, path.toStdString());
            if (!referenced.executeStep())
                found << path;
            referenced.reset();
        }
        return found;
    });
    return m_storage.removeStoredFiles(unreferenced);
}

// Only database errors are caught and logged; the result is then zero files removed.
qint64 DicomDB::removeFilesLeftBehind(const QSet<QString>& paths)
{
    try {
        return removeUnreferencedFiles(paths);
    } catch (const GatewayDatabaseError& error) {
        // The change is saved already; a file nobody may refer to stays rather than failing it.
        Log::error(error);
        return 0;
    }
}
