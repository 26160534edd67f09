#pragma once

#include "BrivelGateway/LocalStore/DicomDBRecords.h"
#include "BrivelGateway/LocalStore/GatewayDatabaseError.h"
#include "BrivelGateway/LocalStore/ImportedFileRecord.h"
#include "BrivelGateway/LocalStore/LocalSeriesSnapshot.h"
#include "BrivelGateway/LocalStore/LocalStudySnapshot.h"
#include "BrivelGateway/LocalStore/ParsedDicomFile.h"
#include "BrivelGateway/LocalStore/PendingImageUpload.h"
#include "BrivelGateway/LocalStore/SyncState.h"
#include "KorUtils/Concurrency/SerialExecutor.h"
#include "KorUtils/Database/SqliteTransaction.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

class LocalStorageArea;
class NotificationCenter;

// The local database of studies, series and images. The files themselves lie in a LocalStorageArea,
// given at construction; the database removes those its deletions leave unreferenced, after the
// change is saved. All database work runs on one database thread; callers wait for it, so the GUI
// thread calls in only through a worker. A read or write that fails throws GatewayDatabaseError; a
// failed write is rolled back whole.
class DicomDB {
public:
    struct Counts {
        qint64 studies = 0;
        qint64 series = 0;
        qint64 images = 0;
        bool operator==(const Counts&) const = default;
    };

    // The time the delays after a refusal are judged by; the system's UTC clock unless given.
    using Clock = std::function<QDateTime()>;

    // Opens the database, or creates it when it is absent. A database that cannot be opened or
    // upgraded (openFailed) or is damaged (damaged) is left untouched and GatewayDatabaseError,
    // naming its path, is thrown. A database to upgrade is checked whole first; one that needs no
    // upgrade is checked whole as the database thread's first job, without the constructor waiting:
    // when that check finds damage, the database is left untouched, every later call throws that
    // error, and "BrivelGateway.localDatabaseDamaged" is posted on the GUI thread with its text. A
    // database made anew records every file the storage folder holds, in place: the files are the truth.
    DicomDB(QString databasePath, LocalStorageArea& storage, NotificationCenter& notifications, Clock clock = {});
    ~DicomDB();
    DicomDB(const DicomDB&) = delete;
    DicomDB& operator=(const DicomDB&) = delete;

    static DicomDB& shared();   // with LocalStorageArea::shared()
    // "BrivelGateway/BrivelGateway.sqlite" in the user's data folder.
    static QString defaultDatabasePath();

    LocalStorageArea& storageArea() const { return m_storage; }
    // Set when the database was absent and made anew: how many stored files were recorded again.
    std::optional<qint64> recoveredFromStoredFiles() const { return m_recoveredFromStoredFiles; }

    // When the commit a file waits for may start.
    enum class CommitTiming {
        soon,       // as soon as the database thread is free
        // Not before the gathering interval after the last commit began: files that come one after
        // another, as a sender's do, then share a commit and its syncs, which the listener's own
        // syncs would otherwise queue behind. A file that comes after a quiet spell goes at once.
        gathered,
    };
    // Records one parsed file as study, series and images. None when there is no usable patient key.
    // The files waiting at the same time are committed together, and this returns once that commit
    // (and the sync of the stored files' folders) is done.
    std::optional<ImportedFileRecord> storeDicomElements(const ParsedDicomFile& file, CommitTiming timing = CommitTiming::soon);
    // Records these files in one commit, each on its own: a file that cannot be recorded fails alone
    // and the others are kept. One result per file, in order.
    QList<RecordedFile> storeDicomElements(const QList<ParsedDicomFile>& files, CommitTiming timing = CommitTiming::soon);
    static constexpr std::chrono::milliseconds defaultGatheringInterval{20};
    void setGatheringInterval(std::chrono::milliseconds interval);
    // A gathered commit starts at once when this many callers wait for it: their threads are held
    // meanwhile, so a gathering without bound would hold the pace of a fast stream to its callers'.
    static constexpr qsizetype gatheredCallers = 16;
    // How many callers wait for their files' commit.
    qsizetype callersWaitingForCommit();

    // The counts are kept as records come and go, so reading them costs the same at any size.
    Counts pendingCounts();   // refreshes all series and study states once per process first
    Counts totalCounts();
    qint64 syncedImageCount();
    qint64 failedImageCount();
    // Counts every record again, in case anything changed the tables past the kept counts; done
    // in the background when the database opens.
    void recountRecords();
    // Rewrites every series and study state from its children; true when a value changed (and saved).
    bool backfillSyncStates(bool save);

    // Adds, per time bucket of the window, the images stored and the images uploaded.
    void transferActivity(const QDateTime& start, const QDateTime& end, double bucketSeconds, int bucketCount,
                          QList<qint64>& received, QList<qint64>& sent);

    // Upload bookkeeping. Images are named by their record keys.
    // Up to limit waiting files, oldest first; files whose images all failed before come after the
    // others, and the paths in skip (handled earlier in the same run) are passed over, as are files
    // the cloud refused whose delay has not passed yet.
    QList<PendingImageUpload> fetchPendingUploads(qint64 limit, const QSet<QString>& skip = {});
    void markImagesInProgress(const QList<qint64>& imageIDs);
    // Synced with the upload time, or failed without one, for the images and every image of the
    // path; returns how many were written (0 when none of them exists). A sync ends the images'
    // refusal delays.
    qint64 markUploadResults(const QList<qint64>& imageIDs, const std::optional<QString>& storagePath, bool didSync);
    // The cloud refused the images for what they hold: failed as above, and not offered again before
    // refusalDelay() of their refusals in a row has passed. Returns how many were written.
    qint64 markUploadRefused(const QList<qint64>& imageIDs, const std::optional<QString>& storagePath);
    // One minute after the first refusal, doubling with each further one, at most six hours.
    static std::chrono::seconds refusalDelay(qint64 refusals);
    // How long until the first waiting file the cloud refused may be offered again; none when no
    // refused file waits for its delay.
    std::optional<std::chrono::milliseconds> untilRefusalDelayEnds();
    // The account uploads go to, by its stored token. When it is not the one the refusals were
    // counted for (a new sign-in), every refused image may be offered again at once. Only a keyed
    // digest of the token is kept.
    void useUploadAccount(const QString& token);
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

    // Runs fn with the connection on the database thread and waits for it; SQLite's exceptions pass as they are.
    template <typename Fn>
    auto perform(Fn fn)
    {
        return m_databaseThread.runAndWait([this, &fn] {
            throwIfDamaged();
            return fn(*m_database);
        });
    }

private:
    // Runs fn on the database thread; a failure becomes GatewayDatabaseError (readFailed).
    template <typename Fn>
    auto read(Fn fn)
    {
        return perform([&fn](SQLite::Database& database) {
            return reported(GatewayDatabaseError::Kind::readFailed, [&] { return fn(database); });
        });
    }
    // Runs fn in one transaction on the database thread, committed when it returns; a failure rolls
    // it back and becomes GatewayDatabaseError (saveFailed).
    template <typename Fn>
    auto write(Fn fn)
    {
        return perform([&fn](SQLite::Database& database) {
            return reported(GatewayDatabaseError::Kind::saveFailed,
                            [&] { return SqliteTransaction::run(database, [&] { return fn(database); }); });
        });
    }
    // As write, but its commit does not wait for the disk: for upload states, which a power cut may
    // take back without losing anything (an image in progress is reset at start, one whose result is
    // lost is sent again). The journal keeps the database whole, and the next commit that waits for
    // the disk (an import's) takes these with it.
    // Queued ahead of the imports and reads waiting for the database thread, since an upload waits for
    // each of these before its next step.
    template <typename Fn>
    auto writeWithoutWaitingForDisk(Fn fn)
    {
        return m_databaseThread.runAheadAndWait([this, &fn] {
            throwIfDamaged();
            SQLite::Database& database = *m_database;
            return reported(GatewayDatabaseError::Kind::saveFailed, [&] {
                database.exec("PRAGMA synchronous = NORMAL");
                try {
                    auto result = SqliteTransaction::run(database, [&] { return fn(database); });
                    database.exec("PRAGMA synchronous = FULL");
                    return result;
                } catch (const std::exception&) {
                    database.exec("PRAGMA synchronous = FULL");   // every other commit waits for the disk
                    throw;
                }
            });
        });
    }
    // The one place where SQLite's (or the system's) failures become ours.
    template <typename Fn>
    static auto reported(GatewayDatabaseError::Kind kind, Fn&& fn)
    {
        try {
            return fn();
        } catch (const GatewayError&) {
            throw;
        } catch (const std::exception& error) {
            throw GatewayDatabaseError(kind, QString::fromUtf8(error.what()));
        }
    }

    enum class UploadOutcome { synced, failed, refused };
    qint64 recordUploadOutcome(const QList<qint64>& imageIDs, const std::optional<QString>& storagePath,
                               UploadOutcome outcome);

    // Files waiting for the database thread, and what became of them.
    struct WaitingFiles {
        const QList<ParsedDicomFile>& files;
        QList<RecordedFile> recorded;
        QSet<QString> replacedPaths;   // stored copies the records no longer refer to
        std::promise<void> done;
    };
    // On the database thread: records every waiting file in one transaction, syncs the storage
    // folders, commits, and only then tells the callers.
    void commitWaitingFiles();
    void commitGroup(const std::vector<WaitingFiles*>& group);
    RecordedFile recordOnItsOwn(const ParsedDicomFile& file, const QDateTime& now, QSet<QString>& replacedPaths);
    std::optional<ImportedFileRecord> recordFile(const ParsedDicomFile& file, const QDateTime& now,
                                                 QSet<QString>& replacedPaths);
    // A statement prepared once and kept, reset for its next use; sql is a constant.
    SQLite::Statement& prepared(const char* sql);
    void resetPreparedStatements();

    enum class Opened { madeAnew, checked, toCheck };
    Opened open(const QString& databasePath);
    // On the database thread: the whole check of a database opened without it.
    void checkInBackground(const QString& databasePath);
    void throwIfDamaged() const;
    // The kept counts: a table of this connection's own, changed by triggers in the same
    // transaction as the records, so a change rolled back leaves them as they were.
    static void installRecordCounters(SQLite::Database& database);
    static void recount(SQLite::Database& database);
    void recountInBackground();
    // Records every stored file that is DICOM, where it lies; returns how many.
    qint64 recordStoredFiles();
    bool refreshSyncStates(SQLite::Database& database, const QSet<qint64>& seriesKeys, const QSet<qint64>& studyKeys);
    using Resolver = std::function<std::optional<qint64>(SQLite::Database& database, const QString& id)>;
    // Deletes the record each id resolves to, refreshes the states of their parents (parentSql, when
    // given, finds a record's parent), saves once, then removes the files nobody refers to.
    LocalDeleteResult deleteResolved(const QStringList& ids, const Resolver& resolve, const char* pathsSql,
                                     const char* deleteSql, const char* parentSql = nullptr);
    // After a saved change: a file whose references cannot be checked stays; returns how many went.
    qint64 removeFilesLeftBehind(const QSet<QString>& paths);
    bool refreshAllSyncStates(SQLite::Database& database);
    void backfillOnce();
    std::optional<qint64> findStudy(SQLite::Database& database, const QString& id);
    std::optional<qint64> findSeries(SQLite::Database& database, const QString& id, qint64 study);

    LocalStorageArea& m_storage;
    NotificationCenter& m_notifications;
    const Clock m_clock;
    SerialExecutor m_databaseThread{QStringLiteral("gateway.database")};
    std::unique_ptr<SQLite::Database> m_database;
    std::optional<qint64> m_recoveredFromStoredFiles;
    std::optional<GatewayDatabaseError> m_damage;   // set and read on the database thread only
    bool m_hasPerformedSyncStateBackfill = false;   // touched on the database thread only
    std::unordered_map<const char*, std::unique_ptr<SQLite::Statement>> m_statements;   // database thread only
    std::mutex m_waitingMutex;
    std::vector<WaitingFiles*> m_waitingFiles;   // guarded by m_waitingMutex
    bool m_commitPosted = false;                 // a commit job not yet begun; guarded by m_waitingMutex
    std::chrono::steady_clock::time_point m_commitDue;          // that job's time; guarded by m_waitingMutex
    std::chrono::steady_clock::time_point m_lastCommitStart;    // guarded by m_waitingMutex
    std::chrono::milliseconds m_gatheringInterval = defaultGatheringInterval;   // guarded by m_waitingMutex
    // False once the database is closed: a change notification still queued then is dropped, since
    // the notification centre it was given may be gone too.
    std::shared_ptr<std::atomic<bool>> m_open = std::make_shared<std::atomic<bool>>(true);
};
