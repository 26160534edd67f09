// Counts, the refresh of series and study states, and the transfer chart query.
#include "BrivelGateway/LocalStore/DicomDB.h"

#include "BrivelGateway/LocalStore/SqlValues.h"

#include <SQLiteCpp/Statement.h>

#include <cmath>

namespace {

qint64 count(SQLite::Database& database, const std::string& sql)
{
    return database.execAndGet(sql).getInt64();
}

std::string countWhere(const char* table, const char* condition)
{
    return std::string("SELECT count(*) FROM ") + table + " WHERE " + condition;
}

// Children counts per parent: key, stored state, children, synced, in progress, failed.
const char* const seriesStates = R"sql(
    SELECT s.pk, s.syncState, count(i.pk), total(i.syncState = 1), total(i.syncState = 3), total(i.syncState = 2)
    FROM Series s LEFT JOIN DicomImage i ON i.series = s.pk %1 GROUP BY s.pk)sql";
const char* const studyStates = R"sql(
    SELECT st.pk, st.syncState, count(s.pk), total(s.syncState = 1), total(s.syncState = 3), total(s.syncState = 2)
    FROM Study st LEFT JOIN Series s ON s.study = st.pk %1 GROUP BY st.pk)sql";

// Rewrites the stored state of each row the query lists from its children's counts. A missing
// state stays missing while the children say "not synced". Returns whether a value was written.
bool rewriteStates(SQLite::Database& database, SQLite::Statement& query, const char* table)
{
    SQLite::Statement update(database, std::string("UPDATE ") + table + " SET syncState = ? WHERE pk = ?");
    bool changed = false;
    while (query.executeStep()) {
        const std::optional<qint64> stored = SqlValues::integer(query.getColumn(1));
        const SyncState aggregate =
            SyncStates::aggregate(query.getColumn(2).getInt64(), std::llround(query.getColumn(3).getDouble()),
                                  std::llround(query.getColumn(4).getDouble()), std::llround(query.getColumn(5).getDouble()));
        if (!SyncStates::differs(stored, aggregate))
            continue;
        update.bind(1, static_cast<int>(aggregate));
        update.bind(2, static_cast<int64_t>(query.getColumn(0).getInt64()));
        update.exec();
        update.reset();
        changed = true;
    }
    query.reset();
    return changed;
}

bool rewriteKeyed(SQLite::Database& database, const char* sqlTemplate, const char* keyColumn, const char* table,
                  const QSet<qint64>& keys)
{
    SQLite::Statement query(
        database, QString::fromLatin1(sqlTemplate).arg(QStringLiteral("WHERE %1 = ?").arg(QLatin1String(keyColumn))).toStdString());
    bool changed = false;
    for (qint64 key : keys) {
        query.bind(1, static_cast<int64_t>(key));
        changed = rewriteStates(database, query, table) || changed;
    }
    return changed;
}

} // namespace

bool DicomDB::refreshSyncStates(SQLite::Database& database, const QSet<qint64>& seriesKeys, const QSet<qint64>& studyKeys)
{
    const bool seriesChanged = rewriteKeyed(database, seriesStates, "s.pk", "Series", seriesKeys);
    const bool studiesChanged = rewriteKeyed(database, studyStates, "st.pk", "Study", studyKeys);
    return seriesChanged || studiesChanged;
}

bool DicomDB::refreshAllSyncStates(SQLite::Database& database)
{
    SQLite::Statement series(database, QString::fromLatin1(seriesStates).arg(QString()).toStdString());
    const bool seriesChanged = rewriteStates(database, series, "Series");
    SQLite::Statement studies(database, QString::fromLatin1(studyStates).arg(QString()).toStdString());
    const bool studiesChanged = rewriteStates(database, studies, "Study");
    return seriesChanged || studiesChanged;
}

bool DicomDB::backfillSyncStates(bool save)
{
    if (save)
        return write([this](SQLite::Database& database) { return refreshAllSyncStates(database); });
    return read([this](SQLite::Database& database) {
        return SqliteTransaction::dryRun(database, [&] { return refreshAllSyncStates(database); });
    });
}

DicomDB::Counts DicomDB::pendingCounts()
{
    backfillOnce();
    return read([](SQLite::Database& database) {
        return Counts{count(database, countWhere("Study", SyncStates::pendingCondition)),
                      count(database, countWhere("Series", SyncStates::pendingCondition)),
                      count(database, countWhere("DicomImage", SyncStates::pendingCondition))};
    });
}

DicomDB::Counts DicomDB::totalCounts()
{
    return read([](SQLite::Database& database) {
        return Counts{count(database, "SELECT count(*) FROM Study"), count(database, "SELECT count(*) FROM Series"),
                      count(database, "SELECT count(*) FROM DicomImage")};
    });
}

qint64 DicomDB::syncedImageCount()
{
    return read([](SQLite::Database& database) { return count(database, countWhere("DicomImage", "syncState = 1")); });
}

qint64 DicomDB::failedImageCount()
{
    return read([](SQLite::Database& database) { return count(database, countWhere("DicomImage", "syncState = 2")); });
}

void DicomDB::transferActivity(const QDateTime& start, const QDateTime& end, double bucketSeconds, int bucketCount,
                               QList<qint64>& received, QList<qint64>& sent)
{
    if (bucketSeconds <= 0 || bucketCount <= 0)
        return;
    read([&](SQLite::Database& database) {
        SQLite::Statement rows(database, R"sql(
            SELECT createDate, uploadDate, syncState FROM DicomImage
            WHERE (createDate >= ?1 AND createDate < ?2) OR (uploadDate >= ?1 AND uploadDate < ?2))sql");
        const double from = SqlValues::seconds(start);
        rows.bind(1, from);
        rows.bind(2, SqlValues::seconds(end));
        const auto add = [&](QList<qint64>& buckets, double when) {
            const double index = std::floor((when - from) / bucketSeconds);
            if (index >= 0 && index < bucketCount && index < buckets.size())
                ++buckets[static_cast<qsizetype>(index)];
        };
        while (rows.executeStep()) {
            if (!rows.getColumn(0).isNull())
                add(received, rows.getColumn(0).getDouble());
            if (SqlValues::integer(rows.getColumn(2)) == qint64(SyncState::synced) && !rows.getColumn(1).isNull())
                add(sent, rows.getColumn(1).getDouble());
        }
    });
}
