// Upload bookkeeping: which stored files wait for upload, and what became of them.
#include "BrivelGateway/LocalStore/DicomDB.h"

#include "BrivelGateway/LocalStore/LocalStorageArea.h"
#include "BrivelGateway/LocalStore/SqlValues.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// images counts the rows an update really changed. series and studies collect whose aggregates
// refreshSyncStates must recompute.
struct Touched {
    qint64 images = 0;
    QSet<qint64> series;
    QSet<qint64> studies;
};

// The texts of the upload state writes, constant so that each is prepared once for the connection
// and kept: every upload changes states twice.
const char* const studyOfSeriesSql = "SELECT study FROM Series WHERE pk = ?";
// Finds every image recorded under the same path text, so recordUploadOutcome can give all of them
// one result.
const char* const samePathSql = "SELECT pk FROM DicomImage WHERE pathString = ?";
const char* const clearRefusalsSql = "UPDATE DicomImage SET uploadRefusals = 0, retryNotBefore = NULL WHERE pk = ?";

// Sets the state (and the upload date, unless keepUploadDate) of an image that exists and, with
// onlyInProgress, is still in progress; returns its series.
const char* stateUpdateSql(bool keepUploadDate, bool onlyInProgress)
{
    // Only the variants without keepUploadDate have a ?2 parameter, which is why writeStates binds
    // 2 only when keepUploadDate is false. RETURNING yields a row only for an image that was
    // actually updated.
    if (keepUploadDate)
        return onlyInProgress ? "UPDATE DicomImage SET syncState = ?1 WHERE pk = ?3 AND syncState = 3 RETURNING series"
                              : "UPDATE DicomImage SET syncState = ?1 WHERE pk = ?3 RETURNING series";
    return onlyInProgress
               ? "UPDATE DicomImage SET syncState = ?1, uploadDate = ?2 WHERE pk = ?3 AND syncState = 3 RETURNING series"
               : "UPDATE DicomImage SET syncState = ?1, uploadDate = ?2 WHERE pk = ?3 RETURNING series";
}

// Writes the state with update (from stateUpdateSql) to each image. Collects the series and
// studies to refresh.
Touched writeStates(SQLite::Statement& update, SQLite::Statement& studyOf, const QSet<qint64>& imageIDs,
                    SyncState state, const std::optional<QDateTime>& uploadDate, bool keepUploadDate)
{
    Touched touched;
    for (qint64 id : imageIDs) {
        update.bind(1, static_cast<int>(state));
        if (!keepUploadDate)
            SqlValues::bind(update, 2, uploadDate);
        update.bind(3, static_cast<int64_t>(id));
        // A row comes back only when the id exists and, in the onlyInProgress variant, the image
        // is still in progress. Other ids are neither counted nor have their series collected.
        if (update.executeStep()) {
            ++touched.images;
            touched.series.insert(update.getColumn(0).getInt64());
        }
        // Resetting lets the same prepared statement run again for the next id.
        update.reset();
    }
    // Studies come from distinct series, so each study is looked up once per series. A series with
    // no row adds no study.
    for (qint64 series : touched.series) {
        studyOf.bind(1, static_cast<int64_t>(series));
        if (studyOf.executeStep())
            touched.studies.insert(studyOf.getColumn(0).getInt64());
        studyOf.reset();
    }
    return touched;
}

// Duplicate ids collapse here, so an image listed twice is written once.
QSet<qint64> toSet(const QList<qint64>& ids)
{
    return QSet<qint64>(ids.begin(), ids.end());
}

// After a sync, the next refusal counts from the first again; clear is clearRefusalsSql.
void clearRefusals(SQLite::Statement& clear, const QSet<qint64>& imageIDs)
{
    for (qint64 id : imageIDs) {
        clear.bind(1, static_cast<int64_t>(id));
        clear.exec();
        clear.reset();
    }
}

// One more refusal in a row for each image, which is not offered again before its delay has passed.
void delayAfterRefusal(SQLite::Database& database, const QSet<qint64>& imageIDs, const QDateTime& now)
{
    // RETURNING gives the new count, so the delay grows with each refusal in a row. An id with no
    // row yields no count and is skipped.
    SQLite::Statement count(database,
                            "UPDATE DicomImage SET uploadRefusals = uploadRefusals + 1 WHERE pk = ? RETURNING uploadRefusals");
    SQLite::Statement delay(database, "UPDATE DicomImage SET retryNotBefore = ? WHERE pk = ?");
    for (qint64 id : imageIDs) {
        count.bind(1, static_cast<int64_t>(id));
        const std::optional<qint64> refusals = count.executeStep() ? std::optional(count.getColumn(0).getInt64()) : std::nullopt;
        count.reset();
        if (!refusals)
            continue;
        // For example, a third refusal in a row gives refusalDelay(3) = 240 s, so retryNotBefore
        // becomes now + 240 s.
        const std::chrono::seconds wait = DicomDB::refusalDelay(*refusals);
        SqlValues::bind(delay, 1, std::optional(now.addSecs(wait.count())));
        delay.bind(2, static_cast<int64_t>(id));
        delay.exec();
        delay.reset();
    }
}

QByteArray blob(const SQLite::Column& column)
{
    return QByteArray(static_cast<const char*>(column.getBlob()), column.getBytes());
}

} // namespace

QList<PendingImageUpload> DicomDB::fetchPendingUploads(qint64 limit, const QSet<QString>& skip)
{
    // A limit below 1 is raised to 1. now is taken once, so both passes use the same retry cutoff.
    limit = std::max<qint64>(limit, 1);
    const double now = SqlValues::seconds(m_clock());
    return read([&](SQLite::Database& database) {
        QList<PendingImageUpload> uploads;
        QStringList recordedPaths;   // as stored, to look their images up
        // Oldest first, walking an index, so the cost follows limit rather than the store's size.
        // Files that only failed so far come last: a file the cloud keeps refusing cannot hold
        // back the files behind it.
        for (const char* waiting : {"syncState IS NULL OR syncState IN (0, 3)", "syncState = 2"}) {
            SQLite::Statement walk(database, std::string("SELECT pathString FROM DicomImage WHERE (") + waiting
                                                 + ") AND (retryNotBefore IS NULL OR retryNotBefore <= ?)"
                                                 + " ORDER BY createDate, pk");
            walk.bind(1, now);
            // Both passes share the limit, so files that only failed fill only what the waiting
            // files left. recordedPaths keeps the raw text, so a path seen in the first pass is
            // not added again in the second.
            while (uploads.size() < limit && walk.executeStep()) {
                if (walk.getColumn(0).isNull())
                    continue;
                const QString recorded = QString::fromStdString(walk.getColumn(0).getString());
                const QString path = recorded.trimmed();
                if (path.isEmpty() || skip.contains(path) || recordedPaths.contains(recorded))
                    continue;
                // A path that leads outside the storage folder names no file to upload: it comes
                // without a file, so the upload records it as missing instead of leaving it waiting.
                recordedPaths << recorded;
                uploads.append(PendingImageUpload{path, {}, m_storage.fileURL(path), {}});
            }
        }
        // Each chosen path is matched by its recorded text, not the trimmed one, because that text
        // is what pathString holds. recordedPaths[i] lines up with uploads[i] because both were
        // appended together.
        SQLite::Statement images(database, std::string("SELECT pk, originalSopInstanceUID FROM DicomImage WHERE pathString = ? AND ")
                                               + SyncStates::pendingCondition + " ORDER BY createDate, pk");
        for (qsizetype i = 0; i < uploads.size(); ++i) {
            images.bind(1, recordedPaths[i].toStdString());
            QSet<QString> uids;
            while (images.executeStep()) {
                uploads[i].imageObjectIDs << images.getColumn(0).getInt64();
                const QString uid = SqlValues::text(images.getColumn(1)).value_or(QString()).trimmed();
                if (!uid.isEmpty())
                    uids.insert(uid);
            }
            images.reset();
            // The set removes duplicate UIDs and the sort fixes their order, whatever order the
            // rows came in.
            uploads[i].sopInstanceUIDs = QStringList(uids.begin(), uids.end());
            uploads[i].sopInstanceUIDs.sort();
        }
        return uploads;
    });
}

void DicomDB::markImagesInProgress(const QList<qint64>& imageIDs)
{
    if (imageIDs.isEmpty())
        return;
    // The aggregates are refreshed in the same write as the states, so readers never see them
    // disagree. The upload date is left as it was.
    const qint64 written = writeWithoutWaitingForDisk([&](SQLite::Database& database) {
        const Touched touched = writeStates(prepared(stateUpdateSql(true, false)), prepared(studyOfSeriesSql),
                                            toSet(imageIDs), SyncState::inProgress, std::nullopt, true);
        refreshSyncStates(database, touched.series, touched.studies);
        return touched.images;
    });
    // Listeners are notified only when at least one image changed.
    if (written > 0)
        notifyLocalSyncStateChanged();
}

qint64 DicomDB::markUploadResults(const QList<qint64>& imageIDs, const std::optional<QString>& storagePath, bool didSync)
{
    // Both results write an upload date only on success; a failure leaves the refusal streak and
    // the delay as they are.
    return recordUploadOutcome(imageIDs, storagePath, didSync ? UploadOutcome::synced : UploadOutcome::failed);
}

qint64 DicomDB::markUploadRefused(const QList<qint64>& imageIDs, const std::optional<QString>& storagePath)
{
    return recordUploadOutcome(imageIDs, storagePath, UploadOutcome::refused);
}

std::optional<std::chrono::milliseconds> DicomDB::untilRefusalDelayEnds()
{
    const QDateTime now = m_clock();
    // Looks for the earliest retry time still in the future among pending images; with none, the
    // result is nullopt.
    const std::optional<double> due = read([&](SQLite::Database& database) -> std::optional<double> {
        SQLite::Statement first(database, std::string("SELECT min(retryNotBefore) FROM DicomImage WHERE retryNotBefore > ? AND ")
                                              + SyncStates::pendingCondition);
        first.bind(1, SqlValues::seconds(now));
        if (!first.executeStep() || first.getColumn(0).isNull())
            return std::nullopt;
        return first.getColumn(0).getDouble();
    });
    if (!due)
        return std::nullopt;
    const double waitSeconds = std::max(*due - SqlValues::seconds(now), 0.0);
    // The wait is rounded up to whole milliseconds, so a timer never fires before the delay has
    // ended: 1.2341 s becomes 1235 ms. The max keeps it from going negative.
    return std::chrono::milliseconds(static_cast<qint64>(std::ceil(waitSeconds * 1000.0)));
}

// The delay starts at 1 minute for the first refusal and doubles with each further one: 1 gives 60
// s, 3 gives 240 s, 9 gives 15360 s, and 10 would give 30720 s, which is capped at 21600 s. The
// loop stops doubling once the cap is reached, so a large count cannot overflow. A count below 1
// gives zero.
std::chrono::seconds DicomDB::refusalDelay(qint64 refusals)
{
    constexpr std::chrono::seconds first = std::chrono::minutes(1);
    constexpr std::chrono::seconds longest = std::chrono::hours(6);
    if (refusals < 1)
        return std::chrono::seconds(0);
    std::chrono::seconds delay = first;
    for (qint64 doubled = 1; doubled < refusals && delay < longest; ++doubled)
        delay *= 2;
    return std::min(delay, longest);
}

qint64 DicomDB::recordUploadOutcome(const QList<qint64>& imageIDs, const std::optional<QString>& storagePath,
                                    UploadOutcome outcome)
{
    const QString path = storagePath.value_or(QString()).trimmed();
    // A blank storagePath counts as none; with no ids as well, nothing is written and 0 is
    // returned.
    if (imageIDs.isEmpty() && path.isEmpty())
        return 0;
    const bool didSync = outcome == UploadOutcome::synced;
    const SyncState state = didSync ? SyncState::synced : SyncState::failed;
    const QDateTime now = m_clock();
    // The upload date comes from the system UTC clock, while the refusal delay is measured from
    // m_clock.
    const std::optional<QDateTime> uploadDate =
        didSync ? std::optional(QDateTime::currentDateTimeUtc()) : std::nullopt;   // a failure clears it
    // A result a power cut takes back only has its image sent again; a synced file is deleted only
    // by a later commit, which waits for the disk and carries this one with it.
    const qint64 written = writeWithoutWaitingForDisk([&](SQLite::Database& database) {
        // The targets are the given ids together with every image recorded under the same path.
        QSet<qint64> targets = toSet(imageIDs);
        if (!path.isEmpty()) {
            SQLite::Statement& samePath = prepared(samePathSql);
            samePath.bind(1, path.toStdString());
            while (samePath.executeStep())
                targets.insert(samePath.getColumn(0).getInt64());
        }
        const Touched touched = writeStates(prepared(stateUpdateSql(false, false)), prepared(studyOfSeriesSql), targets,
                                            state, uploadDate, false);
        // A refused upload is stored as failed and also extends the image's delay. A synced one
        // starts a fresh refusal streak. A plain failure changes neither.
        if (outcome == UploadOutcome::synced)
            clearRefusals(prepared(clearRefusalsSql), targets);
        else if (outcome == UploadOutcome::refused)
            delayAfterRefusal(database, targets, now);
        refreshSyncStates(database, touched.series, touched.studies);
        return touched.images;
    });
    if (written > 0)
        notifyLocalSyncStateChanged();
    return written;
}

// Only a salted SHA-256 HMAC of the token is stored, never the token itself. When the token's code
// differs from the stored one, all refusal counts and delays are cleared, so refusals recorded
// under the earlier token no longer hold images back.
void DicomDB::useUploadAccount(const QString& token)
{
    write([&](SQLite::Database& database) {
        SQLite::Statement stored(database, "SELECT salt, digest FROM UploadAccount WHERE pk = 1");
        QByteArray salt;
        QByteArray digest;
        if (stored.executeStep()) {
            salt = blob(stored.getColumn(0));
            digest = blob(stored.getColumn(1));
        }
        stored.reset();
        // With no stored row, a new salt of 8 random 32-bit words (32 bytes) is drawn. The digest
        // stays empty, so the comparison fails and the clearing and storing below run.
        if (salt.isEmpty()) {
            std::array<quint32, 8> words{};
            QRandomGenerator::system()->fillRange(words.data(), words.size());
            salt = QByteArray(reinterpret_cast<const char*>(words.data()), sizeof(words));
        }
        const QByteArray current = QMessageAuthenticationCode::hash(token.toUtf8(), salt, QCryptographicHash::Sha256);
        if (current == digest)
            return;
        database.exec("UPDATE DicomImage SET uploadRefusals = 0, retryNotBefore = NULL "
                      "WHERE uploadRefusals != 0 OR retryNotBefore IS NOT NULL");
        SQLite::Statement remember(database, "INSERT OR REPLACE INTO UploadAccount (pk, salt, digest) VALUES (1, ?, ?)");
        remember.bind(1, salt.constData(), static_cast<int>(salt.size()));
        remember.bind(2, current.constData(), static_cast<int>(current.size()));
        remember.exec();
    });
}

// Sets every image left in progress back to not synced and clears its upload date. saved is true
// and listeners are notified only when at least one such image was found.
InProgressRecovery DicomDB::recoverInProgressImages()
{
    const InProgressRecovery recovery = write([&](SQLite::Database& database) {
        QSet<qint64> inProgress;
        SQLite::Statement find(database, "SELECT pk FROM DicomImage WHERE syncState = 3");
        while (find.executeStep())
            inProgress.insert(find.getColumn(0).getInt64());
        if (inProgress.isEmpty())
            return InProgressRecovery{};
        const Touched touched = writeStates(prepared(stateUpdateSql(false, false)), prepared(studyOfSeriesSql),
                                            inProgress, SyncState::notSynced, std::nullopt, false);
        refreshSyncStates(database, touched.series, touched.studies);
        return InProgressRecovery{touched.images, touched.series.size(), touched.studies.size(), true};
    });
    if (recovery.saved)
        notifyLocalSyncStateChanged();
    return recovery;
}

// Only images that are still in progress are set back to not synced, because of
// stateUpdateSql(false, true). The return value counts just those images.
qint64 DicomDB::reconcileUploadCandidates(const QList<qint64>& imageIDs)
{
    if (imageIDs.isEmpty())
        return 0;
    const qint64 reset = write([&](SQLite::Database& database) {
        const Touched touched = writeStates(prepared(stateUpdateSql(false, true)), prepared(studyOfSeriesSql),
                                            toSet(imageIDs), SyncState::notSynced, std::nullopt, false);
        refreshSyncStates(database, touched.series, touched.studies);
        return touched.images;
    });
    if (reset > 0)
        notifyLocalSyncStateChanged();
    return reset;
}
