// Recording one parsed file as study, series and images.
#include "BrivelGateway/LocalStore/DicomDB.h"

#include "BrivelGateway/LocalStore/LocalStorageArea.h"
#include "BrivelGateway/LocalStore/SqlValues.h"

#include <QFileInfo>

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <exception>

namespace {

// Counts beyond these come only from damaged or hostile files; each frame becomes a record.
constexpr qint64 maximumFrames = 100000;
constexpr qint64 maximumSeries = 1000;

// Stores the values as one blob of their raw float bytes in the machine's byte order: six
// four-byte floats give 24 bytes. An absent list binds NULL; an empty one a zero-length blob.
void bindFloats(SQLite::Statement& statement, const char* name, const std::optional<QList<float>>& values)
{
    if (!values) {
        statement.bind(name);
        return;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(values->constData()), values->size() * qsizetype(sizeof(float)));
    statement.bind(name, bytes.constData(), static_cast<int>(bytes.size()));
}

void bindText(SQLite::Statement& statement, const char* name, const QString& value)
{
    // An empty string binds as empty text, not NULL.
    statement.bind(name, value.toStdString());
}

template <typename T>
void bindOptional(SQLite::Statement& statement, const char* name, const std::optional<T>& value)
{
    SqlValues::bind(statement, statement.getIndex(name), value);
}

void bindInteger(SQLite::Statement& statement, const char* name, qint64 value)
{
    statement.bind(name, static_cast<int64_t>(value));
}

// A row found or inserted, with its state before this file.
struct Row {
    qint64 key = 0;
    // Set only for rows this file inserted; a new series then folds into its study as a new child.
    bool inserted = false;
    std::optional<qint64> storedState;
};

const char* const findStudySql = "SELECT pk, syncState FROM Study WHERE studyInstanceUID = ? LIMIT 1";
// Rows are inserted bare and then filled by the same UPDATE that refreshes a found row, so both
// paths write the same columns.
const char* const insertStudySql = "INSERT INTO Study (syncState) VALUES (0)";
const char* const fillStudySql = R"sql(
    UPDATE Study SET createDate = :createDate, name = :name, patientID = :patientID, modality = :modality,
        id = :id, studyInstanceUID = :studyInstanceUID, acquisitionDate = :acquisitionDate, studyName = :studyName,
        referringPhysician = :referringPhysician, performingPhysician = :performingPhysician,
        institutionName = :institutionName, accessionNumber = :accessionNumber, hasDICOM = :hasDICOM
    WHERE pk = :pk)sql";
const char* const findSeriesSql = "SELECT pk, syncState FROM Series WHERE study = ? AND seriesInstanceUID = ? LIMIT 1";
const char* const insertSeriesSql = "INSERT INTO Series (study, syncState) VALUES (?, 0)";
const char* const fillSeriesSql = R"sql(
    UPDATE Series SET createDate = :createDate, seriesInstanceUID = :seriesKey,
        originalSeriesInstanceUID = :seriesInstanceUID, name = :name, modality = :modality,
        seriesNumber = :seriesNumber, seriesDICOMUID = :seriesDICOMUID, seriesSOPClassUID = :sopClassUID,
        numberOfFrames = :numberOfFrames, windowWidth = :windowWidth, windowLevel = :windowLevel
    WHERE pk = :pk)sql";
// An image row is one frame of one series index of one instance.
const char* const findImageSql =
    "SELECT pk, pathString, syncState FROM DicomImage WHERE series = ? AND sopInstanceUID = ? AND frameID = ? LIMIT 1";
const char* const insertImageSql = "INSERT INTO DicomImage (series, syncState) VALUES (?, 0)";
// An instance received again is offered to the cloud at once, also after the cloud refused it.
const char* const fillImageSql = R"sql(
    UPDATE DicomImage SET createDate = :createDate, date = :date, frameID = :frameID,
        instanceNumber = :instanceNumber, pathString = :pathString, fileType = :fileType,
        fileExtension = :fileExtension, height = :height, width = :width, numberOfFrames = :numberOfFrames,
        numberOfSeries = :numberOfSeries, seriesInstanceUID = :seriesKey, sopInstanceUID = :imageKey,
        orientation = :orientation, origin = :origin, sliceLocation = coalesce(:sliceLocation, sliceLocation),
        comment = :comment, modality = :modality, originalSopInstanceUID = :sopInstanceUID,
        uploadRefusals = 0, retryNotBefore = NULL
    WHERE pk = :pk)sql";
// Used when a found image now lies at another path: back to state 0 with no upload date, so
// pruning no longer takes it.
const char* const resetImageSql = "UPDATE DicomImage SET syncState = 0, uploadDate = NULL WHERE pk = ?";
const char* const seriesStateSql = "SELECT syncState FROM Series WHERE pk = ?";
const char* const writeSeriesStateSql = "UPDATE Series SET syncState = ? WHERE pk = ?";
const char* const writeStudyStateSql = "UPDATE Study SET syncState = ? WHERE pk = ?";
// Each file runs in its own savepoint inside the group's transaction, so a failing file is undone
// alone.
const char* const beginRecordingSql = "SAVEPOINT recording";
const char* const endRecordingSql = "RELEASE recording";

// The key and stored state of the row the query finds, or none.
std::optional<Row> findRow(SQLite::Statement& query)
{
    std::optional<Row> row;
    if (query.executeStep())
        row = Row{query.getColumn(0).getInt64(), false, SqlValues::integer(query.getColumn(1))};
    // Reset so the cached statement can be bound and run again.
    query.reset();
    return row;
}

std::optional<qint64> storedState(SQLite::Statement& query, qint64 key)
{
    query.bind(1, static_cast<int64_t>(key));
    std::optional<qint64> state;
    if (query.executeStep())
        state = SqlValues::integer(query.getColumn(0));
    query.reset();
    return state;
}

// Overwrites every listed column of the study with this file's values and this recording's time,
// on found and new rows alike.
void fillStudy(SQLite::Statement& fill, const ParsedDicomFile& file, const QDateTime& now, qint64 key)
{
    bindOptional(fill, ":createDate", std::optional(now));
    bindOptional(fill, ":name", file.patientName);
    bindOptional(fill, ":modality", file.modality);
    bindOptional(fill, ":id", file.studyNumber);
    bindOptional(fill, ":patientID", file.patientID);
    bindOptional(fill, ":studyInstanceUID", file.studyID);
    bindOptional(fill, ":acquisitionDate", file.studyDate);
    bindOptional(fill, ":studyName", file.studyDescription);
    bindOptional(fill, ":referringPhysician", file.referringPhysiciansName);
    bindOptional(fill, ":performingPhysician", file.performingPhysiciansName);
    bindOptional(fill, ":institutionName", file.institutionName);
    bindOptional(fill, ":accessionNumber", file.accessionNumber);
    fill.bind(":hasDICOM", file.hasDICOM ? 1 : 0);
    bindInteger(fill, ":pk", key);
    fill.exec();
}

// seriesInstanceUID gets the key with the series index appended; the file's own UID goes to
// originalSeriesInstanceUID.
void fillSeries(SQLite::Statement& fill, const ParsedDicomFile& file, const QDateTime& now, const QString& seriesKey,
                qint64 frameCount, qint64 key)
{
    bindOptional(fill, ":createDate", std::optional(now));
    bindText(fill, ":seriesKey", seriesKey);
    bindText(fill, ":seriesInstanceUID", file.seriesInstanceUID);
    bindText(fill, ":name", file.seriesDescription);
    bindOptional(fill, ":modality", file.modality);
    bindInteger(fill, ":seriesNumber", file.seriesNumber);
    bindOptional(fill, ":seriesDICOMUID", file.seriesDICOMUID);
    bindOptional(fill, ":sopClassUID", file.sopClassUID);
    bindInteger(fill, ":numberOfFrames", frameCount);
    bindOptional(fill, ":windowWidth", file.windowWidth);
    bindOptional(fill, ":windowLevel", file.windowCenter);
    bindInteger(fill, ":pk", key);
    fill.exec();
}

// A parent's state as its children changed, one change at a time.
class FoldedState {
public:
    // Once the state is none it stays none: fold then does nothing and the caller counts the
    // children.
    explicit FoldedState(const std::optional<qint64>& stored) : m_state(SyncStates::fromStored(stored)) {}
    // before is none for a child new to the parent.
    void fold(std::optional<SyncState> before, SyncState after)
    {
        if (m_state)
            m_state = SyncStates::folded(*m_state, before, after);
    }
    // None when the children must be counted.
    std::optional<SyncState> state() const { return m_state; }

private:
    std::optional<SyncState> m_state;
};

} // namespace

// Statements are cached per SQL text passed; each call resets the cached one and clears its
// bindings, so no value from the previous use carries over, and a second call for the same text
// returns the same object.
SQLite::Statement& DicomDB::prepared(const char* sql)
{
    std::unique_ptr<SQLite::Statement>& statement = m_statements[sql];
    if (!statement)
        statement = std::make_unique<SQLite::Statement>(*m_database, sql);
    statement->tryReset();   // reports the last run's failure again, which was handled then
    statement->clearBindings();
    return *statement;
}

// Leaves no cached statement mid-run, before a commit or after a rollback.
void DicomDB::resetPreparedStatements()
{
    for (auto& [sql, statement] : m_statements)
        statement->tryReset();
}

// Rethrows the file's failure; no record and no failure means the file had no patient key.
std::optional<ImportedFileRecord> DicomDB::storeDicomElements(const ParsedDicomFile& file, CommitTiming timing)
{
    RecordedFile recorded = storeDicomElements(QList<ParsedDicomFile>{file}, timing).value(0);
    if (recorded.failure)
        throw *recorded.failure;
    return recorded.record;
}

// Blocks until the files' group has committed or failed and returns one result per file, in order.
// On the database thread the group is committed at once, since a job posted there could not run
// while this call waits.
QList<RecordedFile> DicomDB::storeDicomElements(const QList<ParsedDicomFile>& files, CommitTiming timing)
{
    if (files.isEmpty())
        return {};
    WaitingFiles waiting{files, {}, {}, {}};
    std::future<void> done = waiting.done.get_future();
    if (m_databaseThread.isCurrentThread()) {
        commitGroup({&waiting});
    } else {
        // One commit job waits at a time; the files that come meanwhile join it. A file that may
        // not wait as long as the job does gets a job of its own, sooner, which takes them all.
        const auto now = std::chrono::steady_clock::now();
        std::optional<std::chrono::steady_clock::time_point> postAt;
        {
            std::lock_guard lock(m_waitingMutex);
            m_waitingFiles.push_back(&waiting);
            // A gathered file waits out the interval since the last commit began, unless
            // gatheredCallers callers already wait: with a 50 ms interval and the last commit 20
            // ms ago it is due 30 ms from now, with the last 80 ms ago at once.
            const bool gathering = timing == CommitTiming::gathered && qsizetype(m_waitingFiles.size()) < gatheredCallers;
            const auto due = gathering ? std::max(now, m_lastCommitStart + m_gatheringInterval) : now;
            // A new job is posted only when none is or when this file is due sooner; the job
            // already posted still runs later and commits whatever is waiting then, if anything.
            if (!m_commitPosted || due < m_commitDue) {
                m_commitPosted = true;
                m_commitDue = due;
                postAt = due;
            }
        }
        // A job overtaken by a sooner one may still be waiting when the database closes.
        auto commit = [this, open = m_open] {
            if (*open)
                commitWaitingFiles();
        };
        // With no postAt the job already posted takes this file.
        if (postAt && *postAt > now)
            m_databaseThread.postAt(*postAt, std::move(commit));
        else if (postAt)
            m_databaseThread.post(std::move(commit));
    }
    // commitGroup sets the promise whether the group commits or fails.
    done.wait();
    // After a failed group the set is empty, so no file is removed.
    removeFilesLeftBehind(waiting.replacedPaths);
    return waiting.recorded;
}

void DicomDB::commitWaitingFiles()
{
    std::vector<WaitingFiles*> group;
    {
        std::lock_guard lock(m_waitingMutex);
        // Swapping takes every waiting file and leaves the list empty for the next callers.
        group.swap(m_waitingFiles);
        m_commitPosted = false;
        if (!group.empty())
            m_lastCommitStart = std::chrono::steady_clock::now();
    }
    if (!group.empty())   // a job overtaken by a sooner one finds its files gone
        commitGroup(group);
}

void DicomDB::setGatheringInterval(std::chrono::milliseconds interval)
{
    std::lock_guard lock(m_waitingMutex);
    m_gatheringInterval = interval;
}

qsizetype DicomDB::callersWaitingForCommit()
{
    std::lock_guard lock(m_waitingMutex);
    return static_cast<qsizetype>(m_waitingFiles.size());
}

// Records every file of the group in one transaction; a file's own failure stays with that file,
// but a failure of the transaction, the damage check or the folder sync turns every result of the
// group into that failure.
void DicomDB::commitGroup(const std::vector<WaitingFiles*>& group)
{
    using Kind = GatewayDatabaseError::Kind;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::optional<GatewayDatabaseError> groupFailure;
    try {
        reported(Kind::saveFailed, [&] {
            throwIfDamaged();
            SqliteTransaction::run(*m_database, [&] {
                for (WaitingFiles* waiting : group) {
                    for (const ParsedDicomFile& file : waiting->files)
                        waiting->recorded << recordOnItsOwn(file, now, waiting->replacedPaths);
                }
                resetPreparedStatements();   // no statement keeps reading past the commit
                // The callers remove their sources once told: the stored copies' names must be on disk.
                if (!m_storage.syncMovedFiles())
                    throw GatewayDatabaseError(Kind::saveFailed, QStringLiteral("A storage folder could not be synced."));
            });
        });
    } catch (const GatewayDatabaseError& error) {
        groupFailure = error;
    } catch (const GatewayError& error) {
        // Other gateway errors become save failures with their message.
        groupFailure = GatewayDatabaseError(Kind::saveFailed, QString::fromUtf8(error.what()));
    }
    if (groupFailure)
        resetPreparedStatements();
    for (WaitingFiles* waiting : group) {
        if (groupFailure) {
            // Nothing of the group was kept.
            waiting->replacedPaths.clear();
            // Files that recorded become failures too; files that failed alone keep their own
            // error, and files without a patient key keep an empty result.
            for (RecordedFile& recorded : waiting->recorded) {
                if (recorded.record) {
                    recorded.record.reset();
                    recorded.failure = groupFailure;
                }
            }
            // Files never reached still get a result: a group that fails before its first file
            // gives each caller one failure per file.
            while (waiting->recorded.size() < waiting->files.size())
                waiting->recorded << RecordedFile{std::nullopt, groupFailure};
        }
        waiting->done.set_value();
    }
}

// A file without patientUID gives an empty result and writes nothing. On success the savepoint is
// released; on any std::exception it is rolled back and released, and the file's failure is
// returned with the enclosing transaction still open.
RecordedFile DicomDB::recordOnItsOwn(const ParsedDicomFile& file, const QDateTime& now, QSet<QString>& replacedPaths)
{
    if (file.patientUID.isEmpty())
        return {};
    prepared(beginRecordingSql).exec();
    try {
        // A local set keeps a failed file's replaced paths out of the group's.
        QSet<QString> replaced;
        RecordedFile recorded{recordFile(file, now, replaced), std::nullopt};
        prepared(endRecordingSql).exec();
        replacedPaths.unite(replaced);
        return recorded;
    } catch (const std::exception& error) {
        // This file's changes go; those of the files before it in the group stay.
        resetPreparedStatements();
        m_database->exec("ROLLBACK TO recording");
        // ROLLBACK TO keeps the savepoint open, so it is released after.
        m_database->exec("RELEASE recording");
        return {std::nullopt, GatewayDatabaseError(GatewayDatabaseError::Kind::saveFailed, QString::fromUtf8(error.what()))};
    }
}

// Finds or inserts the study, then for each series index a series and for each frame an image row,
// filling each from the file. Each parent's sync state follows from its children's changes through
// FoldedState and is written only when it differs; when the fold cannot tell, it is counted from
// the children.
std::optional<ImportedFileRecord> DicomDB::recordFile(const ParsedDicomFile& file, const QDateTime& now,
                                                      QSet<QString>& replacedPaths)
{
    SQLite::Database& database = *m_database;
    ImportedFileRecord record;
    record.patientUID = file.patientUID;
    record.studyID = file.studyID.value_or(QString());
    // A declared count of 0 gives one series, 5000 gives 1000.
    const qint64 seriesCount = std::clamp<qint64>(file.numberOfSeries, 1, maximumSeries);
    // A count beyond what the pixel data holds is capped to it; a file without pixel data keeps one record.
    const qint64 declaredFrames = std::min(file.numberOfFrames, file.framesInPixelData.value_or(maximumFrames));
    const qint64 frameCount = std::clamp<qint64>(declaredFrames, 1, maximumFrames);
    const QString relativePath = m_storage.recordedPath(file.filePath);
    // suffix() is the text after the last dot of the file name, "dcm" for "a/b.dcm".
    const QString fileExtension = QFileInfo(relativePath).suffix();

    // The study.
    SQLite::Statement& findStudy = prepared(findStudySql);
    findStudy.bind(1, file.studyID.value_or(QString()).toStdString());
    std::optional<Row> study = findRow(findStudy);
    if (!study) {
        prepared(insertStudySql).exec();
        study = Row{database.getLastInsertRowid(), true, qint64(SyncState::notSynced)};
    }
    fillStudy(prepared(fillStudySql), file, now, study->key);
    FoldedState studyState(study->storedState);

    for (qint64 seriesIndex = 0; seriesIndex < seriesCount; ++seriesIndex) {
        // Each series index gets its own key, the index appended: index 0 of "1.2.3" gives
        // "1.2.30", and the same key is found again on the next import of the file.
        const QString seriesKey = file.seriesID + QString::number(seriesIndex);
        record.seriesIDs << seriesKey;

        SQLite::Statement& findSeries = prepared(findSeriesSql);
        findSeries.bind(1, static_cast<int64_t>(study->key));
        findSeries.bind(2, seriesKey.toStdString());
        std::optional<Row> series = findRow(findSeries);
        if (!series) {
            SQLite::Statement& insertSeries = prepared(insertSeriesSql);
            insertSeries.bind(1, static_cast<int64_t>(study->key));
            insertSeries.exec();
            series = Row{database.getLastInsertRowid(), true, qint64(SyncState::notSynced)};
        }
        fillSeries(prepared(fillSeriesSql), file, now, seriesKey, frameCount, series->key);
        FoldedState seriesState(series->storedState);

        // Frames of one series index share this key and differ by frameID.
        const QString imageKey = file.sopUID + QString::number(seriesIndex);
        for (qint64 frame = 0; frame < frameCount; ++frame) {
            SQLite::Statement& find = prepared(findImageSql);
            find.bind(1, static_cast<int64_t>(series->key));
            find.bind(2, imageKey.toStdString());
            find.bind(3, static_cast<int64_t>(frame));
            std::optional<qint64> imageRow;
            QString previousPath;
            std::optional<qint64> previousState;
            if (find.executeStep()) {
                imageRow = find.getColumn(0).getInt64();
                previousPath = SqlValues::text(find.getColumn(1)).value_or(QString()).trimmed();
                previousState = SqlValues::integer(find.getColumn(2));
            }
            find.reset();
            const bool inserted = !imageRow;
            if (inserted) {
                SQLite::Statement& insertImage = prepared(insertImageSql);
                insertImage.bind(1, static_cast<int64_t>(series->key));
                insertImage.exec();
                imageRow = database.getLastInsertRowid();
                // A new image joins its series unsynced.
                seriesState.fold(std::nullopt, SyncState::notSynced);
            }
            SQLite::Statement& fill = prepared(fillImageSql);
            bindOptional(fill, ":createDate", std::optional(now));
            bindOptional(fill, ":date", file.studyDate);
            bindInteger(fill, ":frameID", frame);
            // Frames number on from the file's image number: 7 with frame 2 gives 9.
            bindInteger(fill, ":instanceNumber", file.imageID + frame);
            bindText(fill, ":pathString", relativePath);
            bindOptional(fill, ":fileType", file.fileType);
            bindText(fill, ":fileExtension", fileExtension);
            bindInteger(fill, ":height", file.height);
            bindInteger(fill, ":width", file.width);
            bindInteger(fill, ":numberOfFrames", frameCount);
            bindInteger(fill, ":numberOfSeries", seriesCount);
            bindText(fill, ":seriesKey", seriesKey);
            bindText(fill, ":imageKey", imageKey);
            bindFloats(fill, ":orientation", file.orientation);
            bindFloats(fill, ":origin", file.origin);
            if (file.sliceLocation)   // as the file's float, like the files' own value
                fill.bind(":sliceLocation", static_cast<double>(static_cast<float>(*file.sliceLocation)));
            else
                fill.bind(":sliceLocation");
            bindOptional(fill, ":comment", file.imageComments);
            bindOptional(fill, ":modality", file.modality);
            bindText(fill, ":sopInstanceUID", file.sopUID);   // the key has the series index appended
            bindInteger(fill, ":pk", *imageRow);
            fill.exec();
            // A copy stored under a new place is a new file to upload.
            if (!inserted && previousPath != relativePath.trimmed()) {
                SQLite::Statement& resetImage = prepared(resetImageSql);
                resetImage.bind(1, static_cast<int64_t>(*imageRow));
                resetImage.exec();
                seriesState.fold(SyncStates::fromStored(previousState), SyncState::notSynced);
                // The old file goes after the commit, and only if no image row still names it.
                if (!previousPath.isEmpty())
                    replacedPaths.insert(previousPath);
            }
        }

        // The series' state from the change; counted over its images only when the change cannot tell.
        std::optional<SyncState> seriesAfter = seriesState.state();
        // Written only when the fold gives a state that differs from the stored one.
        if (seriesAfter && SyncStates::differs(series->storedState, *seriesAfter)) {
            SQLite::Statement& write = prepared(writeSeriesStateSql);
            write.bind(1, static_cast<int>(*seriesAfter));
            write.bind(2, static_cast<int64_t>(series->key));
            write.exec();
        } else if (!seriesAfter) {
            // The counted state is read back so the study can fold it.
            refreshSyncStates(database, {series->key}, {});
            seriesAfter = SyncStates::fromStored(storedState(prepared(seriesStateSql), series->key));
        }
        // A new series joins its study as a new child; a found one changes from its stored state.
        studyState.fold(series->inserted ? std::nullopt : std::optional(SyncStates::fromStored(series->storedState)),
                        *seriesAfter);
    }

    if (const std::optional<SyncState> state = studyState.state()) {
        if (SyncStates::differs(study->storedState, *state)) {
            SQLite::Statement& write = prepared(writeStudyStateSql);
            write.bind(1, static_cast<int>(*state));
            write.bind(2, static_cast<int64_t>(study->key));
            write.exec();
        }
    } else {
        // Counted from its series when the fold cannot tell.
        refreshSyncStates(database, {}, {study->key});
    }
    return record;
}
