// Value copies of stored studies and series, and resolving their identifiers.
#include "BrivelGateway/LocalStore/DicomDB.h"

#include "BrivelGateway/LocalStore/LocalObjectID.h"
#include "BrivelGateway/LocalStore/SqlValues.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cmath>

namespace {

// Whatever SqlValues::text reports as absent becomes an empty string, and blanks around the text
// are dropped, so a blank column and a missing one look the same to callers.
QString trimmedText(const SQLite::Column& column)
{
    return SqlValues::text(column).value_or(QString()).trimmed();
}

// Children counts at columns first..first+3: all, synced, in progress, failed.
qint16 aggregateAt(SQLite::Statement& row, int first)
{
    // The count column is read as an integer. The three totals are read as doubles and rounded,
    // because SQLite's total() always returns a floating value; 3.0 becomes 3. The aggregate is
    // narrowed to qint16.
    return static_cast<qint16>(SyncStates::aggregate(row.getColumn(first).getInt64(), std::llround(row.getColumn(first + 1).getDouble()),
                                                     std::llround(row.getColumn(first + 2).getDouble()),
                                                     std::llround(row.getColumn(first + 3).getDouble())));
}

// Exact match first, through the index; a value recorded with blanks around it only after that.
std::optional<qint64> findByKey(SQLite::Database& database, const std::string& exact, const std::string& trimmed,
                                const QString& key, std::optional<qint64> parent)
{
    // The exact statement runs first. The trimmed one compares trim(column), so it cannot use the
    // index and only runs when nothing matched exactly. Both take the key as ?1; only a series
    // lookup passes a parent, bound as ?2.
    for (const std::string& sql : {exact, trimmed}) {
        SQLite::Statement query(database, sql);
        query.bind(1, key.toStdString());
        if (parent)
            query.bind(2, static_cast<int64_t>(*parent));
        // Both statements order by pk with LIMIT 1, so among duplicate UIDs the row with the
        // lowest pk is the one returned.
        if (query.executeStep())
            return query.getColumn(0).getInt64();
    }
    return std::nullopt;
}

} // namespace

// The flag is read and set inside one perform call, and only the caller that found it unset runs
// backfillSyncStates(true).
void DicomDB::backfillOnce()
{
    const bool first = perform([this](SQLite::Database&) {
        const bool isFirst = !m_hasPerformedSyncStateBackfill;
        m_hasPerformedSyncStateBackfill = true;   // set first: a refresh that fails is not tried again
        return isFirst;
    });
    if (first)
        backfillSyncStates(true);
}

// An id that LocalObjectID::key decodes to a pk of an existing Study wins. Otherwise the trimmed
// id is looked up as a study instance UID. For example, an id decoding to pk 42 when no row 42
// exists falls through to the UID lookup.
std::optional<qint64> DicomDB::findStudy(SQLite::Database& database, const QString& id)
{
    const QString trimmed = id.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (const std::optional<qint64> key = LocalObjectID::key(trimmed, LocalObjectID::studyTable)) {
        SQLite::Statement exists(database, "SELECT pk FROM Study WHERE pk = ?");
        exists.bind(1, static_cast<int64_t>(*key));
        if (exists.executeStep())
            return *key;
    }
    return findByKey(database, "SELECT pk FROM Study WHERE studyInstanceUID = ?1 ORDER BY pk LIMIT 1",
                     "SELECT pk FROM Study WHERE trim(studyInstanceUID) = ?1 ORDER BY pk LIMIT 1", trimmed, std::nullopt);
}

// Works like findStudy but is confined to one study, so a series pk or UID that belongs to another
// study is not found.
std::optional<qint64> DicomDB::findSeries(SQLite::Database& database, const QString& id, qint64 study)
{
    const QString trimmed = id.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (const std::optional<qint64> key = LocalObjectID::key(trimmed, LocalObjectID::seriesTable)) {
        SQLite::Statement exists(database, "SELECT pk FROM Series WHERE pk = ? AND study = ?");
        exists.bind(1, static_cast<int64_t>(*key));
        exists.bind(2, static_cast<int64_t>(study));
        if (exists.executeStep())
            return *key;
    }
    return findByKey(database, "SELECT pk FROM Series WHERE seriesInstanceUID = ?1 AND study = ?2 ORDER BY pk LIMIT 1",
                     "SELECT pk FROM Series WHERE trim(seriesInstanceUID) = ?1 AND study = ?2 ORDER BY pk LIMIT 1", trimmed,
                     study);
}

QList<LocalStudySnapshot> DicomDB::fetchLocalStudySnapshots()
{
    backfillOnce();
    return read([](SQLite::Database& database) {
        QList<LocalStudySnapshot> snapshots;
        // The LEFT JOINs keep studies that have no series or images. For those, count(i.pk) is 0
        // and each total() is 0.0, so the aggregate is computed from zeros.
        SQLite::Statement rows(database, R"sql(
            SELECT st.pk, st.studyInstanceUID, st.name, st.patientID, st.modality, st.studyName, st.accessionNumber,
                   st.acquisitionDate, count(i.pk), total(i.syncState = 1), total(i.syncState = 3),
                   total(i.syncState = 2)
            FROM Study st LEFT JOIN Series s ON s.study = st.pk LEFT JOIN DicomImage i ON i.series = s.pk
            GROUP BY st.pk ORDER BY st.acquisitionDate DESC, st.createDate DESC, st.pk DESC)sql");
        while (rows.executeStep()) {
            LocalStudySnapshot snapshot;
            snapshot.studyInstanceUID = trimmedText(rows.getColumn(1));
            // A study without a UID gets an ID built from its pk, which findStudy decodes back to
            // that pk.
            snapshot.id = snapshot.studyInstanceUID.isEmpty()
                ? LocalObjectID::make(LocalObjectID::studyTable, rows.getColumn(0).getInt64())
                : snapshot.studyInstanceUID;
            snapshot.patientName = trimmedText(rows.getColumn(2));
            snapshot.patientID = trimmedText(rows.getColumn(3));
            snapshot.modality = trimmedText(rows.getColumn(4));
            snapshot.studyDescription = trimmedText(rows.getColumn(5));
            snapshot.accessionNumber = trimmedText(rows.getColumn(6));
            snapshot.acquisitionDate = SqlValues::date(rows.getColumn(7));
            snapshot.imageCount = rows.getColumn(8).getInt64();
            // Columns 8 to 11 hold the counts of all, synced, in-progress and failed images.
            snapshot.syncState = aggregateAt(rows, 8);
            snapshots << snapshot;
        }
        return snapshots;
    });
}

QList<LocalSeriesSnapshot> DicomDB::fetchLocalSeriesSnapshots(const QString& studyID)
{
    backfillOnce();
    return read([&](SQLite::Database& database) {
        struct Row {
            LocalSeriesSnapshot snapshot;
            std::optional<double> created;
        };
        QList<Row> rows;
        // A blank or unknown studyID yields an empty list.
        const std::optional<qint64> study = findStudy(database, studyID);
        if (!study)
            return QList<LocalSeriesSnapshot>();
        SQLite::Statement query(database, R"sql(
            SELECT s.pk, s.seriesInstanceUID, s.seriesNumber, s.name, s.modality, s.createDate, count(i.pk),
                   total(i.syncState = 1), total(i.syncState = 3), total(i.syncState = 2)
            FROM Series s LEFT JOIN DicomImage i ON i.series = s.pk WHERE s.study = ? GROUP BY s.pk)sql");
        query.bind(1, static_cast<int64_t>(*study));
        while (query.executeStep()) {
            Row row;
            row.snapshot.seriesInstanceUID = trimmedText(query.getColumn(1));
            row.snapshot.id = row.snapshot.seriesInstanceUID.isEmpty()
                ? LocalObjectID::make(LocalObjectID::seriesTable, query.getColumn(0).getInt64())
                : row.snapshot.seriesInstanceUID;
            // A NULL series number counts as 0, so such series sort before numbered ones.
            row.snapshot.seriesNumber = query.getColumn(2).isNull() ? 0 : query.getColumn(2).getInt64();
            row.snapshot.seriesDescription = trimmedText(query.getColumn(3));
            row.snapshot.modality = trimmedText(query.getColumn(4));
            if (!query.getColumn(5).isNull())
                row.created = query.getColumn(5).getDouble();
            row.snapshot.imageCount = query.getColumn(6).getInt64();
            row.snapshot.syncState = aggregateAt(query, 6);
            rows << row;
        }
        // By number; equal numbers newest first, a missing creation time counting as the oldest.
        std::stable_sort(rows.begin(), rows.end(), [](const Row& left, const Row& right) {
            if (left.snapshot.seriesNumber != right.snapshot.seriesNumber)
                return left.snapshot.seriesNumber < right.snapshot.seriesNumber;
            // A missing creation time becomes -1e300, below any real time, so it sorts last among
            // equal numbers. For example, two series numbered 2 created at 200 and 100 come out in
            // the order 200, 100. stable_sort keeps the query's order for full ties.
            return left.created.value_or(-1e300) > right.created.value_or(-1e300);
        });
        QList<LocalSeriesSnapshot> snapshots;
        for (const Row& row : rows)
            snapshots << row.snapshot;
        return snapshots;
    });
}
