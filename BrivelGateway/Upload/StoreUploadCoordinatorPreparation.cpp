// Preparation of a candidate: the stored file, or a JPEG-LS lossless copy of it, ready to send.
#include "BrivelGateway/Upload/StoreUploadCoordinator.h"

#include "BrivelGateway/Log/StoreLogEmitter.h"
#include "KorDCMCore/DicomFile.h"
#include "KorUtils/Concurrency/RunOnWorker.h"
#include "KorUtils/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

using namespace StoreUpload;

namespace {

// Produces an absolute, cleaned path, so two spellings of one file compare equal; for example,
// "/a/b/../c.dcm" and "/a/c.dcm".
QString standardized(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// True only for an existing regular file; a directory at the path counts as missing.
bool fileExists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

// Keys added to a candidate's details to record which file was sent, whether preparation fell back
// to the original, and why.
const QString uploadSourceKey = QStringLiteral("upload_source");
const QString fallbackKey = QStringLiteral("compression_fallback");
const QString fallbackReasonKey = QStringLiteral("compression_fallback_reason");

// The plain SOP Instance UIDs to match the cloud's reply against: those recorded for the file, or,
// for a file recorded without them, the one the file itself carries.
QStringList plainUIDs(const PendingImageUpload& candidate, const QString& storedPath)
{
    // Recorded UIDs, trimmed, with blanks dropped and duplicates collapsed by the set.
    QSet<QString> recorded = StoreUploadCoordinator::normalizedUIDs(candidate.sopInstanceUIDs);
    if (recorded.isEmpty()) {
        // The file is read only when no usable UID was recorded; a file that can't be opened, or
        // that has a blank SOP UID, yields an empty list.
        if (const std::optional<DicomFile> file = DicomFile::open(storedPath)) {
            const QString uid = file->dicomElements().value(DicomFile::Key::SOPUID).toString().trimmed();
            if (!uid.isEmpty())
                recorded.insert(uid);
        }
    }
    // Sorted, so the list does not depend on the set's iteration order.
    QStringList uids(recorded.begin(), recorded.end());
    uids.sort();
    return uids;
}

} // namespace

// Runs the preparation on the worker pool and returns one of four results: missing file, the
// original, a converted copy, or the original with a fallback reason. The missing-file event is
// written after the worker returns.
QCoro::Task<CandidatePreparationResult> StoreUploadCoordinator::prepareCandidate(CandidateContext context,
                                                                                 ExecutionConfig config, QString runId,
                                                                                 QMap<QString, QString> details)
{
    QPointer<StoreUploadCoordinator> self(this);
    // The converter is copied so the worker lambda reads no coordinator member.
    const Converter converter = m_converter;
    CandidatePreparationResult result;
    const auto prepare = [converter, context, config, details] {
        const QString stored = standardized(context.candidate.fileURL);
        // A missing stored file ends preparation before any conversion, with the caller's details
        // unchanged.
        if (!fileExists(stored))
            return CandidatePreparationResult::missingFile(details);
        PreparedCandidate prepared{context, stored, std::nullopt, details, plainUIDs(context.candidate, stored)};
        if (!config.compressionEnabled) {
            prepared.details.insert(
                {{uploadSourceKey, QStringLiteral("original")}, {fallbackKey, QStringLiteral("false")}});
            return CandidatePreparationResult::prepared(prepared);
        }

        std::optional<QString> errorText;
        // The converter may fill errorText while returning no path; that case decides the reason
        // below.
        const std::optional<QString> returned = converter(stored, &errorText);
        QString reason;
        if (!returned || returned->trimmed().isEmpty()) {
            // No path or a blank path gives conversion_error when the converter set an error text,
            // and empty_conversion_result when it did not.
            reason = errorText ? QStringLiteral("conversion_error") : QStringLiteral("empty_conversion_result");
        } else {
            const QString converted = standardized(*returned);
            // A converter that returns the stored path itself made no separate copy, so the
            // original is sent as a normal, non-fallback upload and no cleanup path is set.
            if (converted == stored) {
                prepared.details.insert(
                    {{uploadSourceKey, QStringLiteral("original")}, {fallbackKey, QStringLiteral("false")}});
                return CandidatePreparationResult::prepared(prepared);
            }
            if (fileExists(converted)) {
                // The copy is both what gets sent and what removeConvertedFile deletes afterwards.
                prepared.uploadURL = converted;
                prepared.cleanupURL = converted;
                prepared.details.insert(
                    {{uploadSourceKey, QStringLiteral("converted")}, {fallbackKey, QStringLiteral("false")}});
                return CandidatePreparationResult::prepared(prepared);
            }
            reason = QStringLiteral("converted_file_missing");
        }

        // Built from the caller's details, not from prepared.details. For example, a failed
        // conversion with error text gives upload_source=original, compression_fallback=true,
        // compression_fallback_reason=conversion_error.
        const QMap<QString, QString> fallback = merged(details, {{uploadSourceKey, QStringLiteral("original")},
                                                                 {fallbackKey, QStringLiteral("true")},
                                                                 {fallbackReasonKey, reason}});
        // Checked again because the stored file may have vanished during conversion; if so, it is
        // reported missing with the fallback details.
        if (!fileExists(stored))
            return CandidatePreparationResult::missingFile(fallback);
        prepared.details = fallback;
        return CandidatePreparationResult::prepared(prepared);
    };
    try {
        result = co_await runOnWorker(m_workerPool, prepare);
    } catch (const std::exception& error) {
        // Preparation only reads and converts; a fault there leaves the stored file to be sent as it is.
        Log::error(error);
        // This fallback checks for no file and reads no UID from the file; only the recorded UIDs
        // are used.
        PreparedCandidate prepared{context, standardized(context.candidate.fileURL), std::nullopt,
                                   merged(details, {{uploadSourceKey, QStringLiteral("original")},
                                                    {fallbackKey, QStringLiteral("true")},
                                                    {fallbackReasonKey, QStringLiteral("conversion_error")}}),
                                   normalizedUIDs(context.candidate.sopInstanceUIDs).values()};
        result = CandidatePreparationResult::prepared(prepared);
    }
    // The event is skipped if the coordinator is gone, but the result is returned either way.
    if (self && result.isMissingFile())
        writeFileMissing(context, runId, result.details);
    co_return result;
}

void StoreUploadCoordinator::writeFileMissing(const CandidateContext& context, const QString& runId,
                                              const QMap<QString, QString>& details)
{
    m_logEmitter.emitEvent({.level = GatewayLogLevel::warning,
                            .category = GatewayLogCategory::send,
                            .action = GatewayLogAction::uploadCandidateFileMissing,
                            .outcome = GatewayLogOutcome::failed,
                            .correlationId = runId,
                            .filePath = context.candidate.fileURL,
                            .attempt = context.attempt,
                            .details = details});
}

QCoro::Task<> StoreUploadCoordinator::removeConvertedFile(PreparedCandidate prepared)
{
    return removeConvertedFiles(QList<PreparedCandidate>{std::move(prepared)});
}

QCoro::Task<> StoreUploadCoordinator::removeConvertedFiles(QList<PreparedCandidate> prepared)
{
    // Only cleanup paths that differ from the candidate's stored file are collected, so the stored
    // file is never deleted even if it is listed for cleanup.
    QStringList copies;
    for (const PreparedCandidate& candidate : prepared) {
        if (candidate.cleanupURL &&
            standardized(*candidate.cleanupURL) != standardized(candidate.context.candidate.fileURL))
            copies << *candidate.cleanupURL;
    }
    if (copies.isEmpty())
        co_return;
    // Deletes on the worker pool, and the result of each remove is ignored.
    const auto remove = [copies] {
        for (const QString& copy : copies)
            QFile::remove(copy);   // best effort: the copy sits in a private temporary folder
    };
    try {
        co_await runOnWorker(m_workerPool, remove);
    } catch (const std::exception& error) {
        Log::error(error);
    }
}

// Used both for matching the cloud's reply and for the worker-fault fallback in prepareCandidate.
QSet<QString> StoreUploadCoordinator::normalizedUIDs(const QStringList& uids)
{
    QSet<QString> normalized;
    for (const QString& uid : uids) {
        const QString trimmed = uid.trimmed();
        if (!trimmed.isEmpty())
            normalized.insert(trimmed);
    }
    return normalized;
}
