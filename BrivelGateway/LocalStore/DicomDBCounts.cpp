// Counts, the refresh of series and study states, and the transfer chart query.
#include "BrivelGateway/LocalStore/DicomDB.h"

#include "BrivelGateway/LocalStore/SqlValues.h"
#include "KorUtils/Log.h"

#include <SQLiteCpp/Statement.h>

#include <cmath>
#include <functional>

namespace {

// The three record tables whose counts are kept, each with one row in RecordCounts named after it;
// installRecordCounters and recount both walk this list.
const char* const recordTables[] = {"Study", "Series", "DicomImage"};

// One of the kept counts; column and entity are constants.
qint64 keptCount(SQLite::Database& database, const char* entity, const char* column)
{
    // Reads one column (total, pending, synced or failed) of the RecordCounts row that
    // installRecordCounters inserted for the entity, without touching the record tables
    // themselves.
    return database.execAndGet(std::string("SELECT ") + column + " FROM temp.RecordCounts WHERE entity = '" + entity + "'")
        .getInt64();
}

// Children counts of every parent: key, stored state, children, synced, in progress, failed.
const char* const seriesStates = R"sql(
    SELECT s.pk, s.syncState, count(i.pk), total(i.syncState = 1), total(i.syncState = 3), total(i.syncState = 2)
    FROM Series s LEFT JOIN DicomImage i ON i.series = s.pk GROUP BY s.pk)sql";
// Studies are judged by their series' stored states, not by the images, so the series must be
// rewritten before this query runs for the study result to be current.
const char* const studyStates = R"sql(
    SELECT st.pk, st.syncState, count(s.pk), total(s.syncState = 1), total(s.syncState = 3), total(s.syncState = 2)
    FROM Study st LEFT JOIN Series s ON s.study = st.pk GROUP BY st.pk)sql";

// Rewrites the stored state of each row the query lists from its children's counts. A missing
// state stays missing while the children say "not synced". Returns whether a value was written.
bool rewriteStates(SQLite::Database& database, SQLite::Statement& query, const char* table)
{
    SQLite::Statement update(database, std::string("UPDATE ") + table + " SET syncState = ? WHERE pk = ?");
    bool changed = false;
    while (query.executeStep()) {
        const std::optional<qint64> stored = SqlValues::integer(query.getColumn(1));
        // total() yields a real number even over integer flags, so the three state counts come
        // back as doubles and are rounded to whole numbers before aggregating.
        const SyncState aggregate =
            SyncStates::aggregate(query.getColumn(2).getInt64(), std::llround(query.getColumn(3).getDouble()),
                                  std::llround(query.getColumn(4).getDouble()), std::llround(query.getColumn(5).getDouble()));
        if (!SyncStates::differs(stored, aggregate))
            continue;
        update.bind(1, static_cast<int>(aggregate));
        update.bind(2, static_cast<int64_t>(query.getColumn(0).getInt64()));
        update.exec();
        // Resetting the update after each row lets it be bound again for the next parent the query
        // yields.
        update.reset();
        changed = true;
    }
    query.reset();
    return changed;
}

// The look-ups of one level of the refresh (series from their images, studies from their series),
// as constant texts: each is prepared once for the connection and kept, since every change of an
// upload state runs them.
struct StateLevel {
    // Takes the parent key as ?1; with childWithoutState it needs no state, while the three
    // comparing probes also bind the state as ?2.
    const char* anyChild;
    const char* childWithoutState;
    const char* childBelow;
    const char* childAbove;
    const char* childEqual;
    // storedState and writeState use plain positional parameters: key first for the read, state
    // then key for the write.
    const char* storedState;
    const char* writeState;
};
const StateLevel seriesLevel{
    "SELECT 1 FROM DicomImage WHERE series = ?1 LIMIT 1",
    "SELECT 1 FROM DicomImage WHERE series = ?1 AND syncState IS NULL LIMIT 1",
    "SELECT 1 FROM DicomImage WHERE series = ?1 AND syncState < ?2 LIMIT 1",
    "SELECT 1 FROM DicomImage WHERE series = ?1 AND syncState > ?2 LIMIT 1",
    "SELECT 1 FROM DicomImage WHERE series = ?1 AND syncState = ?2 LIMIT 1",
    "SELECT syncState FROM Series WHERE pk = ?",
    "UPDATE Series SET syncState = ? WHERE pk = ?",
};
// These probes read the series' stored syncState, which is why the series level is refreshed
// before this one.
const StateLevel studyLevel{
    "SELECT 1 FROM Series WHERE study = ?1 LIMIT 1",
    "SELECT 1 FROM Series WHERE study = ?1 AND syncState IS NULL LIMIT 1",
    "SELECT 1 FROM Series WHERE study = ?1 AND syncState < ?2 LIMIT 1",
    "SELECT 1 FROM Series WHERE study = ?1 AND syncState > ?2 LIMIT 1",
    "SELECT 1 FROM Series WHERE study = ?1 AND syncState = ?2 LIMIT 1",
    "SELECT syncState FROM Study WHERE pk = ?",
    "UPDATE Study SET syncState = ? WHERE pk = ?",
};

using StatementSource = std::function<SQLite::Statement&(const char* sql)>;

// The children of one parent, asked whether any is in a state: each question is one look-up in an
// index on (parent, state), so a refresh costs the same whatever the number of children.
class ChildStates {
public:
    // Holds references to statements the source keeps for the connection, so a ChildStates must
    // not outlive the map that owns them.
    ChildStates(const StatementSource& prepared, const StateLevel& level)
        : m_any(prepared(level.anyChild)),
          m_withoutState(prepared(level.childWithoutState)),
          m_below(prepared(level.childBelow)),
          m_above(prepared(level.childAbove)),
          m_equal(prepared(level.childEqual))
    {
    }

    // The same rule as SyncStates::aggregate over the children's counts.
    SyncState aggregate(qint64 parent)
    {
        if (!exists(m_any, parent))
            return SyncState::notSynced;
        const int synced = static_cast<int>(SyncState::synced);
        // Three probes are needed because a NULL state matches neither the below nor the above
        // comparison; without the IS NULL probe, a series with images in states {1, NULL} would
        // read as synced.
        if (!exists(m_withoutState, parent) && !exists(m_below, parent, synced) && !exists(m_above, parent, synced))
            return SyncState::synced;   // every child holds exactly the synced value
        // In progress outranks failed: children in states {1, 2, 3} give inProgress, {1, 2} give
        // failed, and {1, NULL} fall through to notSynced.
        if (exists(m_equal, parent, static_cast<int>(SyncState::inProgress)))
            return SyncState::inProgress;
        if (exists(m_equal, parent, static_cast<int>(SyncState::failed)))
            return SyncState::failed;
        return SyncState::notSynced;
    }

private:
    // Binds the parent to ?1 and, when given, the state to ?2; a single step tells whether any row
    // matches, and the reset leaves the kept statement ready for the next question.
    static bool exists(SQLite::Statement& probe, qint64 parent, std::optional<int> state = std::nullopt)
    {
        probe.bind(1, static_cast<int64_t>(parent));
        if (state)
            probe.bind(2, *state);
        const bool found = probe.executeStep();
        probe.reset();
        return found;
    }

    SQLite::Statement& m_any;
    SQLite::Statement& m_withoutState;
    SQLite::Statement& m_below;
    SQLite::Statement& m_above;
    SQLite::Statement& m_equal;
};

// Rewrites the stored state of each listed parent that still exists from its children's states.
// A missing state stays missing while the children say "not synced". Returns whether a value was written.
bool rewriteKeyed(const StatementSource& prepared, const StateLevel& level, const QSet<qint64>& keys)
{
    // An empty key set returns before any statement is fetched or prepared.
    if (keys.isEmpty())
        return false;
    ChildStates children(prepared, level);
    SQLite::Statement& stored = prepared(level.storedState);
    SQLite::Statement& update = prepared(level.writeState);
    bool changed = false;
    for (qint64 key : keys) {
        stored.bind(1, static_cast<int64_t>(key));
        // One look-up both tells whether the parent still exists and reads its stored state; a
        // parent deleted earlier in the same transaction is passed over.
        const bool exists = stored.executeStep();
        const std::optional<qint64> state = exists ? SqlValues::integer(stored.getColumn(0)) : std::nullopt;
        // The stored-state statement is reset before the children's probes and the update run on
        // the same connection.
        stored.reset();
        if (!exists)
            continue;
        const SyncState aggregate = children.aggregate(key);
        if (!SyncStates::differs(state, aggregate))
            continue;
        update.bind(1, static_cast<int>(aggregate));
        update.bind(2, static_cast<int64_t>(key));
        update.exec();
        update.reset();
        changed = true;
    }
    return changed;
}

} // namespace

// The database argument is not used: statements come from prepared(), whose map is keyed by the
// SQL pointer, so each constant text in seriesLevel and studyLevel keeps one statement.
bool DicomDB::refreshSyncStates(SQLite::Database&, const QSet<qint64>& seriesKeys, const QSet<qint64>& studyKeys)
{
    // The kept statements are this connection's, the one every job of the database thread is given.
    const StatementSource statements = [this](const char* sql) -> SQLite::Statement& { return prepared(sql); };
    const bool seriesChanged = rewriteKeyed(statements, seriesLevel, seriesKeys);
    const bool studiesChanged = rewriteKeyed(statements, studyLevel, studyKeys);
    // Both levels run before the results are combined, so a change at the series level never skips
    // the study level.
    return seriesChanged || studiesChanged;
}

// Unlike refreshSyncStates, this scans every parent with grouped queries prepared afresh, rather
// than probing listed keys.
bool DicomDB::refreshAllSyncStates(SQLite::Database& database)
{
    SQLite::Statement series(database, seriesStates);
    const bool seriesChanged = rewriteStates(database, series, "Series");
    SQLite::Statement studies(database, studyStates);
    const bool studiesChanged = rewriteStates(database, studies, "Study");
    return seriesChanged || studiesChanged;
}

bool DicomDB::backfillSyncStates(bool save)
{
    if (save)
        return write([this](SQLite::Database& database) { return refreshAllSyncStates(database); });
    // Without save, the rewrite runs inside SqliteTransaction::dryRun under read's error kind, so
    // the caller still learns whether any stored state differs from its children.
    return read([this](SQLite::Database& database) {
        return SqliteTransaction::dryRun(database, [&] { return refreshAllSyncStates(database); });
    });
}

void DicomDB::installRecordCounters(SQLite::Database& database)
{
    // A TEMP table and TEMP triggers belong to this connection alone and are not written to the
    // database file, so they must be installed each time a connection opens.
    database.exec(R"sql(
        CREATE TEMP TABLE RecordCounts (entity TEXT PRIMARY KEY, total INTEGER NOT NULL, pending INTEGER NOT NULL,
                                        synced INTEGER NOT NULL, failed INTEGER NOT NULL))sql");
    for (const char* table : recordTables) {
        // Qualifies every occurrence of "syncState" in the shared pending condition with OLD or
        // NEW, so the same condition tests the row a trigger fires for.
        const auto pendingOf = [](const char* row) {
            return QString::fromLatin1(SyncStates::pendingCondition).replace(QStringLiteral("syncState"), QLatin1String(row) + QStringLiteral(".syncState"));
        };
        const QString pendingOld = pendingOf("OLD");
        const QString pendingNew = pendingOf("NEW");
        const QString name = QString::fromLatin1(table);
        // Each entity's row starts at zero; recount later replaces the zeros with counts read from
        // the table.
        database.exec(QStringLiteral("INSERT INTO RecordCounts VALUES ('%1', 0, 0, 0, 0)").arg(name).toStdString());
        // The triggers use IS 1 and IS 2 so that a NULL state adds 0 instead of NULL to the NOT
        // NULL columns. The state trigger fires only on a real change: an image going from 3 to 1
        // adds one to synced while failed stays as it was. In the arg call, %2 is the NEW
        // condition and %3 the OLD.
        database.exec(QStringLiteral(R"sql(
            CREATE TEMP TRIGGER %1Added AFTER INSERT ON main.%1 BEGIN
                UPDATE RecordCounts SET total = total + 1, pending = pending + %2, synced = synced + (NEW.syncState IS 1),
                    failed = failed + (NEW.syncState IS 2) WHERE entity = '%1';
            END;
            CREATE TEMP TRIGGER %1Removed AFTER DELETE ON main.%1 BEGIN
                UPDATE RecordCounts SET total = total - 1, pending = pending - %3, synced = synced - (OLD.syncState IS 1),
                    failed = failed - (OLD.syncState IS 2) WHERE entity = '%1';
            END;
            CREATE TEMP TRIGGER %1StateChanged AFTER UPDATE OF syncState ON main.%1
            WHEN OLD.syncState IS NOT NEW.syncState BEGIN
                UPDATE RecordCounts SET pending = pending - %3 + %2, synced = synced - (OLD.syncState IS 1) + (NEW.syncState IS 1),
                    failed = failed - (OLD.syncState IS 2) + (NEW.syncState IS 2) WHERE entity = '%1';
            END;)sql")
                          .arg(name, pendingNew, pendingOld)
                          .toStdString());
    }
}

void DicomDB::recount(SQLite::Database& database)
{
    for (const char* table : recordTables) {
        // A single scan per table fills all four columns through FILTER clauses; here the pending
        // condition stays unqualified because it tests the table's own rows.
        SQLite::Statement update(database, QStringLiteral(R"sql(
            UPDATE RecordCounts SET (total, pending, synced, failed) =
                (SELECT count(*), count(*) FILTER (WHERE %2), count(*) FILTER (WHERE syncState IS 1),
                        count(*) FILTER (WHERE syncState IS 2) FROM main.%1)
            WHERE entity = '%1')sql")
                                               .arg(QString::fromLatin1(table), QString::fromLatin1(SyncStates::pendingCondition))
                                               .toStdString());
        update.exec();
    }
}

void DicomDB::recountRecords()
{
    // Run as a write, so the new counts are committed in one transaction, or rolled back whole if
    // it fails.
    write([](SQLite::Database& database) { recount(database); });
}

void DicomDB::recountInBackground()
{
    // Only GatewayDatabaseError is caught here, and the failure is logged rather than passed on to
    // the caller.
    try {
        recountRecords();
    } catch (const GatewayDatabaseError& error) {
        Log::error(error);   // the counts stay as the triggers keep them
    }
}

DicomDB::Counts DicomDB::pendingCounts()
{
    // The one-time backfill runs first, so the pending counts reflect states rewritten from their
    // children.
    backfillOnce();
    return read([](SQLite::Database& database) {
        return Counts{keptCount(database, "Study", "pending"), keptCount(database, "Series", "pending"),
                      keptCount(database, "DicomImage", "pending")};
    });
}

DicomDB::Counts DicomDB::totalCounts()
{
    return read([](SQLite::Database& database) {
        return Counts{keptCount(database, "Study", "total"), keptCount(database, "Series", "total"),
                      keptCount(database, "DicomImage", "total")};
    });
}

qint64 DicomDB::syncedImageCount()
{
    return read([](SQLite::Database& database) { return keptCount(database, "DicomImage", "synced"); });
}

qint64 DicomDB::failedImageCount()
{
    return read([](SQLite::Database& database) { return keptCount(database, "DicomImage", "failed"); });
}

void DicomDB::transferActivity(const QDateTime& start, const QDateTime& end, double bucketSeconds, int bucketCount,
                               QList<qint64>& received, QList<qint64>& sent)
{
    // Nonpositive bucket sizes or counts return at once, leaving the caller's lists unchanged.
    if (bucketSeconds <= 0 || bucketCount <= 0)
        return;
    // Each series from its own index alone, without reading the images' rows.
    read([&](SQLite::Database& database) {
        const double from = SqlValues::seconds(start);
        const auto fill = [&](QList<qint64>& buckets, const char* sql) {
            SQLite::Statement dates(database, sql);
            dates.bind(1, from);
            dates.bind(2, SqlValues::seconds(end));
            while (dates.executeStep()) {
                // The bucket is the floor of the offset from start, in bucket widths: with
                // 60-second buckets, a date 125 seconds after start lands in bucket 2. Indices at
                // or past bucketCount or past the list's own size are dropped.
                const double index = std::floor((dates.getColumn(0).getDouble() - from) / bucketSeconds);
                if (index >= 0 && index < bucketCount && index < buckets.size())
                    ++buckets[static_cast<qsizetype>(index)];
            }
        };
        fill(received, "SELECT createDate FROM DicomImage WHERE createDate >= ?1 AND createDate < ?2");
        // Only synced images count as sent, and both queries cover the half-open window from start
        // up to, but not including, end.
        fill(sent, "SELECT uploadDate FROM DicomImage WHERE syncState = 1 AND uploadDate >= ?1 AND uploadDate < ?2");
    });
}
