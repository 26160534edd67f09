#include "BrivelGateway/Upload/StoreUploadCandidatePreparer.h"

#include "BrivelAPI/api/DicomWeb/BrvStowAPI.h"
#include "BrivelGateway/Upload/StoreUploadDetails.h"
#include "KorDCMCore/DicomFile.h"
#include "KorUtils/Concurrency/RunOnWorker.h"
#include "KorUtils/Log.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

using namespace StoreUpload;

namespace {

QString candidateStandardized(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool candidateFileExists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

const QString uploadSourceKey = QStringLiteral("upload_source");
const QString fallbackKey = QStringLiteral("compression_fallback");
const QString fallbackReasonKey = QStringLiteral("compression_fallback_reason");

// The plain SOP Instance UIDs to match the cloud's reply against: those recorded for the file, or,
// for a file recorded without them, the one the file itself carries.
QStringList plainUIDs(const PendingImageUpload& candidate, const QString& storedPath)
{
    QSet<QString> recorded = StoreUploadCandidatePreparer::normalizedUIDs(candidate.sopInstanceUIDs);
    if (recorded.isEmpty()) {
        if (const std::optional<DicomFile> file = DicomFile::open(storedPath)) {
            const QString uid = file->dicomElements().value(DicomFile::Key::SOPUID).toString().trimmed();
            if (!uid.isEmpty())
                recorded.insert(uid);
        }
    }
    QStringList uids(recorded.begin(), recorded.end());
    uids.sort();
    return uids;
}

// On a worker: the stored file or its copy, or missing when the stored file is gone.
CandidatePreparationResult prepareOnWorker(const StoreUploadCandidatePreparer::Converter& converter,
                                           const CandidateContext& context, const ExecutionConfig& config,
                                           const QMap<QString, QString>& details)
{
    const QString stored = candidateStandardized(context.candidate.fileURL);
    if (!candidateFileExists(stored))
        return CandidatePreparationResult::missingFile(details);
    PreparedCandidate prepared{context, stored, std::nullopt, details, plainUIDs(context.candidate, stored)};
    if (!config.compressionEnabled) {
        prepared.details.insert(
            {{uploadSourceKey, QStringLiteral("original")}, {fallbackKey, QStringLiteral("false")}});
        return CandidatePreparationResult::prepared(prepared);
    }

    std::optional<QString> errorText;
    const std::optional<QString> returned = converter(stored, &errorText);
    QString reason;
    if (!returned || returned->trimmed().isEmpty()) {
        reason = errorText ? QStringLiteral("conversion_error") : QStringLiteral("empty_conversion_result");
    } else {
        const QString converted = candidateStandardized(*returned);
        if (converted == stored) {
            prepared.details.insert(
                {{uploadSourceKey, QStringLiteral("original")}, {fallbackKey, QStringLiteral("false")}});
            return CandidatePreparationResult::prepared(prepared);
        }
        if (candidateFileExists(converted)) {
            prepared.uploadURL = converted;
            prepared.cleanupURL = converted;
            prepared.details.insert(
                {{uploadSourceKey, QStringLiteral("converted")}, {fallbackKey, QStringLiteral("false")}});
            return CandidatePreparationResult::prepared(prepared);
        }
        reason = QStringLiteral("converted_file_missing");
    }

    const QMap<QString, QString> fallback = mergedDetails(details, {{uploadSourceKey, QStringLiteral("original")},
                                                             {fallbackKey, QStringLiteral("true")},
                                                             {fallbackReasonKey, reason}});
    if (!candidateFileExists(stored))
        return CandidatePreparationResult::missingFile(fallback);
    prepared.details = fallback;
    return CandidatePreparationResult::prepared(prepared);
}

} // namespace

StoreUploadCandidatePreparer::StoreUploadCandidatePreparer(StoreLogEmitter& log, QThreadPool& workers,
                                                           Converter converter)
    : m_log(log), m_workers(workers), m_converter(std::move(converter))
{
}

QCoro::Task<CandidatePreparationResult> StoreUploadCandidatePreparer::prepare(CandidateContext context,
                                                                              ExecutionConfig config, RunScope scope,
                                                                              QMap<QString, QString> details)
{
    if (scope.isAbandoned()) {
        // No more work for the workers: the stored file as it is, which nothing will send.
        co_return CandidatePreparationResult::prepared(
            PreparedCandidate{context, candidateStandardized(context.candidate.fileURL), std::nullopt, details, {}});
    }
    Converter converter = m_converter;
    const QString stored = candidateStandardized(context.candidate.fileURL);
    std::optional<Conversion> madeAhead;
    if (const auto ahead = m_ahead.constFind(stored); ahead != m_ahead.constEnd()) {
        QFuture<Conversion> conversion = *ahead;
        m_ahead.erase(ahead);
        madeAhead = co_await conversion;
        if (config.compressionEnabled && madeAhead->converted) {
            converter = [madeAhead](const QString&, std::optional<QString>* errorText) {
                *errorText = madeAhead->errorText;
                return madeAhead->copy;
            };
        }
    }
    CandidatePreparationResult result;
    // Named, not a temporary of the co_await: g++ 12 destroys such a temporary twice.
    const auto prepare = [converter, context, config, details] {
        return prepareOnWorker(converter, context, config, details);
    };
    // After a conversion made ahead only a few file checks are left, as uploadSingle makes here too:
    // cheaper than a trip to a worker and back, which waits for a free processor on a busy machine.
    const bool onlyChecksLeft = madeAhead && madeAhead->converted && config.compressionEnabled
                                && !normalizedUIDs(context.candidate.sopInstanceUIDs).isEmpty();
    try {
        if (onlyChecksLeft)
            result = prepare();
        else
            result = co_await runOnWorker(m_workers, prepare);
    } catch (const std::exception& error) {
        // Preparation only reads and converts; a fault there leaves the stored file to be sent as it is.
        Log::error(error);
        PreparedCandidate prepared{context, candidateStandardized(context.candidate.fileURL), std::nullopt,
                                   mergedDetails(details, {{uploadSourceKey, QStringLiteral("original")},
                                                    {fallbackKey, QStringLiteral("true")},
                                                    {fallbackReasonKey, QStringLiteral("conversion_error")}}),
                                   normalizedUIDs(context.candidate.sopInstanceUIDs).values()};
        result = CandidatePreparationResult::prepared(prepared);
    }
    // The body made ready with the copy, when the copy is what goes.
    if (result.ready && madeAhead && madeAhead->body && madeAhead->body->files == QStringList{result.ready->uploadURL})
        result.ready->body = madeAhead->body;
    // A copy made ahead that is not sent (the stored file went meanwhile) is not kept either.
    if (madeAhead && madeAhead->copy && candidateStandardized(*madeAhead->copy) != stored
        && !(result.ready && result.ready->cleanupURL == candidateStandardized(*madeAhead->copy))) {
        const QStringList unsent{*madeAhead->copy};   // named: g++ 12 fails on a braced list in a co_await
        co_await removeCopies(unsent);
    }
    if (!scope.isAbandoned() && result.isMissingFile())
        m_log.emitEvent(fileMissingEvent(context, scope.runId, result.details));
    co_return result;
}

void StoreUploadCandidatePreparer::convertAhead(const QList<CandidateContext>& contexts, const ExecutionConfig& config)
{
    if (!config.compressionEnabled)
        return;
    for (const CandidateContext& context : contexts) {
        const QString stored = candidateStandardized(context.candidate.fileURL);
        if (m_ahead.contains(stored))
            continue;
        m_ahead.insert(stored, QtConcurrent::run(&m_workers, [converter = m_converter, stored] {
            Conversion conversion;
            if (!candidateFileExists(stored))
                return conversion;   // a stored file that went is told at its turn
            conversion.converted = true;
            try {
                conversion.copy = converter(stored, &conversion.errorText);
            } catch (const std::exception& error) {
                // As a conversion that failed at the candidate's turn: the stored file is sent.
                Log::error(error);
                conversion.copy.reset();
                conversion.errorText = QString();
            }
            if (conversion.copy && !conversion.copy->trimmed().isEmpty()) {
                try {
                    conversion.body = BrvStowAPI::prepareBody({candidateStandardized(*conversion.copy)});
                } catch (const std::exception& error) {
                    Log::error(error);   // the request reads and hashes the copy itself, and tells
                }
            }
            return conversion;
        }));
    }
}

QCoro::Task<> StoreUploadCandidatePreparer::dropConversionsAhead(QList<CandidateContext> kept)
{
    for (QFuture<void> removal : std::exchange(m_removals, {}))
        co_await removal;
    QHash<QString, QFuture<Conversion>> ahead = std::exchange(m_ahead, {});
    for (const CandidateContext& context : kept) {
        const QString stored = candidateStandardized(context.candidate.fileURL);
        if (const auto conversion = ahead.constFind(stored); conversion != ahead.constEnd()) {
            m_ahead.insert(stored, *conversion);
            ahead.remove(stored);
        }
    }
    QStringList copies;
    for (auto conversion = ahead.begin(); conversion != ahead.end(); ++conversion) {
        QFuture<Conversion> future = conversion.value();
        const Conversion made = co_await future;
        if (made.copy && !made.copy->trimmed().isEmpty() && candidateStandardized(*made.copy) != conversion.key())
            copies << *made.copy;
    }
    co_await removeCopies(copies);
}

StoreLogEntry StoreUploadCandidatePreparer::fileMissingEvent(const CandidateContext& context, const QString& runId,
                                                             const QMap<QString, QString>& details)
{
    return {.level = GatewayLogLevel::warning,
            .category = GatewayLogCategory::send,
            .action = GatewayLogAction::uploadCandidateFileMissing,
            .outcome = GatewayLogOutcome::failed,
            .correlationId = runId,
            .filePath = context.candidate.fileURL,
            .attempt = context.attempt,
            .details = details};
}

QCoro::Task<> StoreUploadCandidatePreparer::removeConvertedFile(PreparedCandidate prepared)
{
    return removeConvertedFiles(QList<PreparedCandidate>{std::move(prepared)});
}

QCoro::Task<> StoreUploadCandidatePreparer::removeConvertedFiles(QList<PreparedCandidate> prepared)
{
    QStringList copies;
    for (const PreparedCandidate& candidate : prepared) {
        if (candidate.cleanupURL &&
            candidateStandardized(*candidate.cleanupURL) != candidateStandardized(candidate.context.candidate.fileURL))
            copies << *candidate.cleanupURL;
    }
    co_await removeCopies(copies);
}

void StoreUploadCandidatePreparer::removeConvertedFileLater(const PreparedCandidate& prepared)
{
    if (!prepared.cleanupURL
        || candidateStandardized(*prepared.cleanupURL) == candidateStandardized(prepared.context.candidate.fileURL))
        return;
    m_removals.removeIf([](const QFuture<void>& removal) { return removal.isFinished(); });
    m_removals << QtConcurrent::run(&m_workers, [copy = *prepared.cleanupURL] {
        QFile::remove(copy);   // best effort: the copy sits in a private temporary folder
    });
}

// Converted copies only: never a path that is a stored file.
QCoro::Task<> StoreUploadCandidatePreparer::removeCopies(QStringList copies)
{
    if (copies.isEmpty())
        co_return;
    const auto remove = [copies] {
        for (const QString& copy : copies)
            QFile::remove(copy);   // best effort: the copy sits in a private temporary folder
    };
    try {
        co_await runOnWorker(m_workers, remove);
    } catch (const std::exception& error) {
        Log::error(error);
    }
}

QSet<QString> StoreUploadCandidatePreparer::normalizedUIDs(const QStringList& uids)
{
    QSet<QString> normalized;
    for (const QString& uid : uids) {
        const QString trimmed = uid.trimmed();
        if (!trimmed.isEmpty())
            normalized.insert(trimmed);
    }
    return normalized;
}
