#pragma once

#include "BrivelGateway/LocalStore/DicomDBRecords.h"
#include "BrivelGateway/LocalStore/ImportedFileRecord.h"
#include "BrivelGateway/LocalStore/LocalSeriesSnapshot.h"
#include "BrivelGateway/LocalStore/LocalStudySnapshot.h"
#include "BrivelGateway/LocalStore/PendingImageUpload.h"
#include "BrivelGateway/LocalStore/SyncState.h"
#include "KorUtils/Concurrency/SerialExecutor.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <SQLiteCpp/Database.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class NotificationCenter;
class UserDefaults;

// The local database of studies, series and images, and the storage folder of their files.
// All database work runs on one database thread; callers wait for it, so the GUI thread calls in
// only through a worker. Failed reads count as empty and failed writes are rolled back.
class DicomDB {
public:
    struct Counts {
        qint64 studies = 0;
        qint64 series = 0;
        qint64 images = 0;
        bool operator==(const Counts&) const = default;
    };

    inline static const QString dataFileIndexKey = QStringLiteral("BrivelGateway.DataFileIndex");

    DicomDB(QString databasePath, QString storageRoot, UserDefaults& defaults, NotificationCenter& notifications);
    ~DicomDB();
    DicomDB(const DicomDB&) = delete;
    DicomDB& operator=(const DicomDB&) = delete;

    static DicomDB& shared();
    // "BrivelGateway/BrivelGateway.sqlite" in the user's data folder.
    static QString defaultDatabasePath();
    // "Orlun Data" in the user's Documents folder.
    static QString defaultStorageRoot();

    // The storage folder, created (private to the user) when it is missing.
    QString storageRootURL() const;
    // Where a stored file's relative path lies; empty for a path that would leave the storage folder.
    QString absoluteStoragePath(const QString& relativePath) const;
    // A private folder for temporary copies on the storage folder's file system.
    QString temporaryFolder() const;

    // Moves each file into the next numbered place of the storage folder and returns the places of
    // those it moved, in order. A file already at a place is never replaced: the index moves on.
    QStringList moveFilesIntoStorage(const QStringList& sources);

    // Records one parsed file as study, series and images. None when there is no usable patient
    // key or the records could not be saved.
    std::optional<ImportedFileRecord> storeDicomElements(const QVariantMap& elements);

    Counts pendingCounts();   // refreshes all series and study states once per process first
    Counts totalCounts();
    qint64 syncedImageCount();
    qint64 failedImageCount();
    // Rewrites every series and study state from its children; true when a value changed (and saved).
    bool backfillSyncStates(bool save);

    // Adds, per time bucket of the window, the images stored and the images uploaded.
    void transferActivity(const QDateTime& start, const QDateTime& end, double bucketSeconds, int bucketCount,
                          QList<qint64>& received, QList<qint64>& sent);

    // Upload bookkeeping. Images are named by their record keys.
    // Up to limit waiting files, oldest first; files whose images all failed before come after the
    // others, and the paths in skip (handled earlier in the same run) are passed over.
    QList<PendingImageUpload> fetchPendingUploads(qint64 limit, const QSet<QString>& skip = {});
    void markImagesInProgress(const QList<qint64>& imageIDs);
    // Synced with the upload time, or failed without one, for the images and every image of the
    // path; returns how many were written (0 when the change could not be saved).
    qint64 markUploadResults(const QList<qint64>& imageIDs, const std::optional<QString>& storagePath, bool didSync);
    // Images left in progress by an earlier run wait again.
    InProgressRecovery recoverInProgressImages();
    // Of these, the images still in progress wait again; returns how many.
    qint64 reconcileUploadCandidates(const QList<qint64>& imageIDs);
    // Posts "BrivelGateway.localSyncStateChanged" later, on the GUI thread.
    void notifyLocalSyncStateChanged();

    // Value copies for the local browser: studies newest first; the series of one study by number.
    QList<LocalStudySnapshot> fetchLocalStudySnapshots();
    QList<LocalSeriesSnapshot> fetchLocalSeriesSnapshots(const QString& studyID);

    // Deletion with the files no record refers to any more, after the change is saved.
    LocalDeleteResult deleteLocalStudy(const QStringList& ids);
    LocalDeleteResult deleteLocalSeries(const QString& studyID, const QStringList& seriesIDs);
    // Removes images synced before the cutoff, then every empty series and study.
    LocalPruneResult pruneSyncedImages(const QDateTime& olderThan);
    // Removes those stored files no image refers to; returns how many were removed. Folders stay.
    qint64 removeUnreferencedFiles(const QSet<QString>& paths);
    // Where a recorded path lies: inside the storage folder, or empty.
    QString fileURL(const QString& storagePath) const;

    // Runs fn with the connection on the database thread and waits for it.
    template <typename Fn>
    auto perform(Fn fn)
    {
        return m_databaseThread.runAndWait([this, &fn] { return fn(*m_database); });
    }

private:
    void open(const QString& databasePath);
    bool refreshSyncStates(SQLite::Database& database, const QSet<qint64>& seriesKeys, const QSet<qint64>& studyKeys);
    using Resolver = std::function<std::optional<qint64>(SQLite::Database& database, const QString& id)>;
    // Deletes the record each id resolves to, saves once, then removes the files nobody refers to.
    LocalDeleteResult deleteResolved(const QStringList& ids, const Resolver& resolve, const char* pathsSql,
                                     const char* deleteSql);
    bool refreshAllSyncStates(SQLite::Database& database);
    void backfillOnce();
    std::optional<qint64> findStudy(SQLite::Database& database, const QString& id);
    std::optional<qint64> findSeries(SQLite::Database& database, const QString& id, qint64 study);

    QString m_storageRoot;
    UserDefaults& m_defaults;
    NotificationCenter& m_notifications;
    SerialExecutor m_importQueue{QStringLiteral("gateway.importdb.queue")};
    SerialExecutor m_databaseThread{QStringLiteral("gateway.database")};
    std::unique_ptr<SQLite::Database> m_database;
    bool m_hasPerformedSyncStateBackfill = false;   // touched on the database thread only
    // False once the database is closed: a change notification still queued then is dropped, since
    // the notification centre it was given may be gone too.
    std::shared_ptr<std::atomic<bool>> m_open = std::make_shared<std::atomic<bool>>(true);
};
