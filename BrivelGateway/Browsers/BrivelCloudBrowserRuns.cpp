/*
 * Builds the cloud browser's log events, hashes UIDs for them, compares row texts and numbers, and
 * runs fetches and deletions. A FetchRun logs a start event, awaits the cloud call through
 * awaitReply, which turns any exception into a stored failure, and then logs success or failure. A
 * DeleteRun is used in order: requestedUids cleans the selection, deleteEach deletes UID by UID,
 * and finish logs the batch result and builds the summary. Every event of one run shares the run's
 * correlation id and clock.
 */
#include "BrivelGateway/Browsers/BrivelCloudBrowserRuns.h"

#include "BrivelGateway/Browsers/BrivelCloudQidoRows.h"
#include "BrivelGateway/Log/GatewayLogger.h"

#include <QUuid>

namespace BrivelCloudBrowser {

GatewayLogEvent logEvent(const QDateTime& now, GatewayLogLevel level, GatewayLogAction action, GatewayLogOutcome outcome,
                         const QString& correlationId, Details details, std::optional<GatewayLogError> error)
{
    GatewayLogEvent logged;
    logged.eventId = GatewayLogEvent::newEventId();
    // Stored in UTC whatever zone the clock's time is in.
    logged.timestamp = now.toUTC();
    logged.level = level;
    logged.category = GatewayLogCategory::brivelCloud;
    logged.action = action;
    logged.outcome = outcome;
    logged.correlationId = correlationId;
    logged.details = std::move(details);
    logged.error = std::move(error);
    return logged;
}

QString newCorrelationId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString uidHash(const QString& uid)
{
    // Blank UIDs and hashes that cannot be computed both log as "unknown", so this function never
    // returns the raw UID.
    if (uid.trimmed().isEmpty())
        return QStringLiteral("unknown");
    return GatewayLogger::sha256Hex(uid).value_or(QStringLiteral("unknown"));
}

QString uidHashes(const QStringList& uids)
{
    QStringList hashes;
    // One hash per UID in order, duplicates included; an empty list gives an empty string.
    for (const QString& uid : uids)
        hashes << uidHash(uid);
    return hashes.join(QLatin1Char(','));
}

QDateTime now(const Clock& clock)
{
    return clock ? clock() : QDateTime::currentDateTime();
}

const QCollator& textCollator()
{
    // Built on first use; numeric mode sorts "series 2" before "series 10".
    static const QCollator collator = [] {
        QCollator made;
        made.setCaseSensitivity(Qt::CaseInsensitive);
        made.setNumericMode(true);
        return made;
    }();
    return collator;
}

int compareText(const QString& a, const QString& b)
{
    return textCollator().compare(a, b);
}

int compareNumber(qint64 a, qint64 b)
{
    // Compares instead of subtracting, so values far apart cannot overflow the int result.
    return a < b ? -1 : (a > b ? 1 : 0);
}

FetchRun::FetchRun(GatewayLogging& logger, Clock clock, const FetchRunNames& names, Details details)
    : m_logger(logger), m_clock(std::move(clock)), m_names(names), m_details(std::move(details)),
      m_correlationId(newCorrelationId())
{
}

void FetchRun::started()
{
    m_logger.log(logEvent(now(m_clock), GatewayLogLevel::info, m_names.started, GatewayLogOutcome::started,
                          m_correlationId, m_details));
}

QCoro::Task<FetchReply> FetchRun::awaitReply(std::function<QCoro::Task<QList<QJsonObject>>()> call)
{
    FetchReply reply;
    try {
        QCoro::Task<QList<QJsonObject>> fetch = call();
        reply.objects = co_await std::move(fetch);
    } catch (...) {
        // On failure objects stays unset, which is how take and ended tell the two cases apart.
        reply.failure = std::current_exception();
    }
    co_return reply;
}

void FetchRun::ended(const FetchReply& reply, qsizetype rowsTotal, qsizetype rowsFiltered)
{
    // A copy, so the counts of this reply never enter the run's own details.
    Details details = m_details;
    if (reply.objects) {
        details.insert(QStringLiteral("rows_total"), QString::number(rowsTotal));
        details.insert(QStringLiteral("rows_filtered"), QString::number(rowsFiltered));
        m_logger.log(logEvent(now(m_clock), GatewayLogLevel::info, m_names.succeeded, GatewayLogOutcome::succeeded,
                              m_correlationId, std::move(details)));
    } else {
        m_logger.log(logEvent(now(m_clock), GatewayLogLevel::error, m_names.failed, GatewayLogOutcome::failed,
                              m_correlationId, std::move(details), GatewayLogError::redacting(reply.failure)));
    }
}

DeleteRun::DeleteRun(GatewayLogging& logger, Clock clock, const DeleteRunNames& names, Details extraDetails)
    : m_logger(logger), m_clock(std::move(clock)), m_names(names), m_extra(std::move(extraDetails)),
      m_correlationId(newCorrelationId())
{
}

void DeleteRun::log(GatewayLogLevel level, GatewayLogAction action, GatewayLogOutcome outcome, Details details,
                    std::optional<GatewayLogError> error)
{
    // Keys present in both maps take the extra details' value.
    details.insert(m_extra);
    m_logger.log(logEvent(now(m_clock), level, action, outcome, m_correlationId, std::move(details), std::move(error)));
}

std::optional<QStringList> DeleteRun::requestedUids(const QStringList& selectedUids)
{
    // Counted before trimming and de-duplication, so blank and repeated rows still count as
    // selected.
    m_selectedCount = selectedUids.size();
    QStringList trimmed;
    for (const QString& uid : selectedUids) {
        const QString candidate = uid.trimmed();
        if (!candidate.isEmpty())
            trimmed << candidate;
    }
    // First occurrence wins: ["a ", "b", "a"] becomes [a, b].
    const QStringList uids = uniquedPreservingOrder(trimmed);
    if (uids.isEmpty()) {
        log(GatewayLogLevel::warning, m_names.batchFailed, GatewayLogOutcome::failed,
            {{QStringLiteral("selected_rows"), QString::number(m_selectedCount)},
             {QStringLiteral("requested_delete_count"), QStringLiteral("0")},
             {QStringLiteral("reason"), m_names.noUidReason}});
        return std::nullopt;
    }
    log(GatewayLogLevel::info, m_names.batchStarted, GatewayLogOutcome::started,
        {{QStringLiteral("selected_rows"), QString::number(m_selectedCount)},
         {QStringLiteral("requested_delete_count"), QString::number(uids.size())},
         {m_names.requestedUidsKey, uidHashes(uids)}});
    return uids;
}

QCoro::Task<DeleteOutcome> DeleteRun::deleteEach(QStringList uids, std::function<QCoro::Task<>(QString)> deleteOne)
{
    DeleteOutcome outcome;
    for (const QString& uid : uids) {
        const Details details{{m_names.uidKey, uidHash(uid)}, {m_names.uidHashKey, uidHash(uid)}};
        log(GatewayLogLevel::debug, m_names.itemStarted, GatewayLogOutcome::started, details);
        std::exception_ptr failure;
        // An unusable UID fails without calling deleteOne, and the loop goes on with the next UID.
        if (!isUsableDicomUid(uid)) {
            failure = std::make_exception_ptr(std::invalid_argument("The UID is not a valid DICOM UID."));
        } else {
            try {
                QCoro::Task<> deletion = deleteOne(uid);
                co_await std::move(deletion);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        if (!failure) {
            log(GatewayLogLevel::info, m_names.itemSucceeded, GatewayLogOutcome::succeeded, details);
            outcome.deleted << uid;
        } else {
            // Each failure overwrites the text, so only the last one reaches the summary.
            outcome.lastFailure = errorSentence(failure);
            outcome.failed << uid;
            log(GatewayLogLevel::error, m_names.itemFailed, GatewayLogOutcome::failed, details,
                GatewayLogError::redacting(failure));
        }
    }
    co_return outcome;
}

std::optional<QString> DeleteRun::finish(const QStringList& requested, const DeleteOutcome& outcome)
{
    const qsizetype failed = outcome.failed.size();
    // Derived from the failures: 5 requested with 2 failed gives 3 deleted.
    const qsizetype deleted = requested.size() - failed;
    Details details{{QStringLiteral("requested_delete_count"), QString::number(requested.size())},
                    {QStringLiteral("deleted_count"), QString::number(deleted)},
                    {QStringLiteral("failed_count"), QString::number(failed)},
                    {m_names.deletedUidsKey, uidHashes(outcome.deleted)}};
    // With no failure the caller's lastError becomes empty.
    if (failed == 0) {
        log(GatewayLogLevel::info, m_names.batchCompleted, GatewayLogOutcome::succeeded, details);
        return std::nullopt;
    }
    details.insert(m_names.failedUidsKey, uidHashes(outcome.failed));
    // All failed logs an error with outcome failed; a partial failure logs a warning with outcome
    // completed.
    if (deleted == 0)
        log(GatewayLogLevel::error, m_names.batchFailed, GatewayLogOutcome::failed, details);
    else
        log(GatewayLogLevel::warning, m_names.batchCompleted, GatewayLogOutcome::completed, details);
    // For 5 requested, 2 failed and noun "studies": "Deleted 3 of 5 selected studies. 2 failed.
    // Last error: …". Without a last failure the text ends after the colon.
    return QStringLiteral("Deleted %1 of %2 selected %3. %4 failed. Last error: %5")
        .arg(QString::number(deleted), QString::number(requested.size()), m_names.noun, QString::number(failed),
             outcome.lastFailure.value_or(QString()));
}

} // namespace BrivelCloudBrowser
