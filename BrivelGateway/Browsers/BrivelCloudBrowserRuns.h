#pragma once

#include "BrivelGateway/App/ErrorSentence.h"
#include "BrivelGateway/Log/GatewayLogEvent.h"
#include "BrivelGateway/Log/GatewayLogging.h"

#include <QCollator>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>

// What the cloud study and series view models share: their transfer-log events, the sort of their
// rows, the fetch of their rows and the item-by-item deletion run. UIDs reach the log only as hashes.
// Their coroutines make each awaited task in a statement of its own: g++ 12 destroys the
// temporaries of a co_await expression twice.
namespace BrivelCloudBrowser {

using Clock = std::function<QDateTime()>;
using Details = QMap<QString, QString>;

// An event of category "brivelCloud" with a new event id, the given time and correlation id.
GatewayLogEvent logEvent(const QDateTime& now, GatewayLogLevel level, GatewayLogAction action, GatewayLogOutcome outcome,
                         const QString& correlationId, Details details,
                         std::optional<GatewayLogError> error = std::nullopt);
// A new correlation id: a random UUID.
QString newCorrelationId();
// The SHA-256 of the UID in hex, "unknown" for a blank one.
QString uidHash(const QString& uid);
// The hashes of the UIDs joined with ",".
QString uidHashes(const QStringList& uids);
// The time of the clock, or the system's when it has none.
QDateTime now(const Clock& clock);

// A field of a row and a direction; a sort order is compared key by key.
template <typename Field>
struct SortKey {
    Field field;
    Qt::SortOrder order = Qt::AscendingOrder;
    bool operator==(const SortKey&) const = default;
};

// The locale's comparison of texts, made once.
const QCollator& textCollator();

// Rows that contain the search (trimmed, lower-cased) in their searched text, sorted by the keys.
// compare(a, b, field) is negative, zero or positive.
template <typename Row, typename Field>
QList<Row> searchedAndSorted(const QList<Row>& rows, const QString& searchText,
                             const QList<SortKey<Field>>& sortOrder, QString (*searchedText)(const Row&),
                             int (*compare)(const Row&, const Row&, Field))
{
    const QString query = searchText.trimmed().toLower();
    QList<Row> result;
    if (query.isEmpty()) {
        result = rows;
    } else {
        for (const Row& row : rows) {
            if (searchedText(row).toLower().contains(query))
                result << row;
        }
    }
    std::stable_sort(result.begin(), result.end(), [&](const Row& a, const Row& b) {
        for (const SortKey<Field>& key : sortOrder) {
            const int order = compare(a, b, key.field);
            if (order != 0)
                return key.order == Qt::AscendingOrder ? order < 0 : order > 0;
        }
        return false;
    });
    return result;
}

int compareText(const QString& a, const QString& b);
int compareNumber(qint64 a, qint64 b);

// How a fetch ended: the objects of the reply, or what failed.
struct FetchReply {
    std::optional<QList<QJsonObject>> objects;
    std::exception_ptr failure;
};

// The names of one kind of fetch's events.
struct FetchRunNames {
    GatewayLogAction started;
    GatewayLogAction succeeded;
    GatewayLogAction failed;
};

// One fetch of rows: its correlation id and its start and end events, each with the details given
// (the trigger, and the study's UID hash for series).
class FetchRun {
public:
    FetchRun(GatewayLogging& logger, Clock clock, const FetchRunNames& names, Details details);

    void started();
    // Calls the cloud; what it throws, even before its first suspension, is the failure.
    static QCoro::Task<FetchReply> awaitReply(std::function<QCoro::Task<QList<QJsonObject>>()> call);
    // The reply in a view model's fields: on success its rows, in reply order, and no error; on
    // failure the old rows and the error's text. The time of the end is noted either way.
    template <typename Row>
    static void take(const FetchReply& reply, QList<Row>& allRows, std::optional<QString>& lastError,
                     std::optional<QDateTime>& lastUpdatedAt, const QDateTime& now)
    {
        if (reply.objects) {
            QList<Row> rows;
            rows.reserve(reply.objects->size());
            for (const QJsonObject& object : *reply.objects)
                rows << Row::fromDicomJson(object);
            allRows = std::move(rows);
            lastError.reset();
        } else {
            lastError = errorSentence(reply.failure);
        }
        lastUpdatedAt = now;
    }
    // The success event with the row counts, or the failure event with the redacted error.
    void ended(const FetchReply& reply, qsizetype rowsTotal, qsizetype rowsFiltered);

private:
    GatewayLogging& m_logger;
    Clock m_clock;
    const FetchRunNames& m_names;
    Details m_details;
    QString m_correlationId;
};

// The rows whose UID was deleted leave the list, whatever the fetch after the deletions brings.
template <typename Row>
void dropDeleted(QList<Row>& rows, const QStringList& deletedUids, QString Row::*uid)
{
    const QSet<QString> deleted(deletedUids.begin(), deletedUids.end());
    rows.removeIf([&](const Row& row) { return deleted.contains(row.*uid); });
}

// How a deletion run ended.
struct DeleteOutcome {
    QStringList deleted;
    QStringList failed;
    std::optional<QString> lastFailure;
};

// The names of one kind of deletion run's events and texts.
struct DeleteRunNames {
    GatewayLogAction batchStarted;
    GatewayLogAction batchCompleted;
    GatewayLogAction batchFailed;
    GatewayLogAction itemStarted;
    GatewayLogAction itemSucceeded;
    GatewayLogAction itemFailed;
    QString uidKey;              // "study_instance_uid" or "series_instance_uid"
    QString uidHashKey;          // "study_uid_hash" or "series_uid_hash"
    QString requestedUidsKey;    // "requested_..._instance_uids"
    QString deletedUidsKey;
    QString failedUidsKey;
    QString noUidReason;         // "no_valid_..._uid"
    QString noUidMessage;        // "Selected rows do not contain valid ... UID values."
    QString noun;                // "studies" or "series", in the summary
};

// One deletion run: the UIDs (trimmed, non-empty, distinct) are deleted one at a time with
// deleteOne; a UID that is not a DICOM UID counts as failed without a request. Every event carries
// the extra details. Returns none when no UID was usable (lastError then holds the fixed text).
class DeleteRun {
public:
    DeleteRun(GatewayLogging& logger, Clock clock, const DeleteRunNames& names, Details extraDetails);

    // The UID list of the selection, or none (after logging) when it has no UID at all.
    std::optional<QStringList> requestedUids(const QStringList& selectedUids);
    QCoro::Task<DeleteOutcome> deleteEach(QStringList uids, std::function<QCoro::Task<>(QString)> deleteOne);
    // The summary for lastError (none without failure), after logging the batch's end.
    std::optional<QString> finish(const QStringList& requested, const DeleteOutcome& outcome);

private:
    void log(GatewayLogLevel level, GatewayLogAction action, GatewayLogOutcome outcome, Details details,
             std::optional<GatewayLogError> error = std::nullopt);

    GatewayLogging& m_logger;
    Clock m_clock;
    const DeleteRunNames& m_names;
    Details m_extra;
    QString m_correlationId;
    qsizetype m_selectedCount = 0;
};

// What a fetch or deletion run changes in its view model. The references are the view model's own
// fields: nothing is touched once owner is gone.
template <typename Row>
struct RunTarget {
    QPointer<QObject> owner;
    QList<Row>& allRows;
    std::optional<QString>& lastError;
    std::optional<QDateTime>& lastUpdatedAt;
    bool& isLoading;
    bool& isDeleting;
    std::function<void()> changed;              // the view model's changed()
    std::function<void()> applySearchAndSort;
    std::function<qsizetype()> filteredCount;
    Clock clock;
};

// One fetch of the rows: loading while the cloud is asked, then the reply in the rows (or the
// failure in lastError), the end event and the time of the end.
template <typename Row>
QCoro::Task<> fetchRows(RunTarget<Row> target, FetchRun fetch, std::function<QCoro::Task<QList<QJsonObject>>()> call)
{
    fetch.started();
    target.isLoading = true;
    target.changed();
    QCoro::Task<FetchReply> asking = FetchRun::awaitReply(std::move(call));
    const FetchReply reply = co_await std::move(asking);
    if (!target.owner)
        co_return;
    FetchRun::take(reply, target.allRows, target.lastError, target.lastUpdatedAt, now(target.clock));
    target.applySearchAndSort();
    fetch.ended(reply, target.allRows.size(), target.filteredCount());
    target.isLoading = false;
    target.changed();
}

// One deletion run over the selected UIDs: deleting while the items go one by one, the deleted rows
// out of the list, then the fetch that follows, and the run's summary in lastError.
template <typename Row>
QCoro::Task<> deleteRows(RunTarget<Row> target, DeleteRun run, QStringList selectedUids, QString Row::*uid,
                         std::function<QCoro::Task<>(QString)> deleteOne, std::function<QCoro::Task<>()> fetchAfter,
                         QString noUidMessage)
{
    const std::optional<QStringList> uids = run.requestedUids(selectedUids);
    if (!uids) {
        target.lastError = noUidMessage;
        target.changed();
        co_return;
    }
    target.isDeleting = true;
    target.changed();
    QCoro::Task<DeleteOutcome> deletions = run.deleteEach(*uids, std::move(deleteOne));
    const DeleteOutcome outcome = co_await std::move(deletions);
    if (!target.owner)
        co_return;
    // What was deleted leaves the table even when the fetch that follows fails or does not run.
    dropDeleted(target.allRows, outcome.deleted, uid);
    target.applySearchAndSort();
    QCoro::Task<> fetch = fetchAfter();
    co_await std::move(fetch);
    if (!target.owner)
        co_return;
    target.lastError = run.finish(*uids, outcome);
    target.isDeleting = false;
    target.changed();
}

} // namespace BrivelCloudBrowser
