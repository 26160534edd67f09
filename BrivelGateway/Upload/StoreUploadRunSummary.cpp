/*
 * Flattens a run summary into string pairs for its finished event. Counters become decimal text
 * and flags become the words "true" or "false". A stop reason is added by its raw text only when
 * present, and the execution details are merged over the result.
 */
#include "BrivelGateway/Upload/StoreUploadRunSummary.h"

namespace StoreUpload {

QMap<QString, QString> RunSummary::logDetails() const
{
    // Booleans are written as lowercase words rather than digits, so the flags read like the
    // counters' keys.
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    QMap<QString, QString> details{
        {QStringLiteral("selected_candidates"), QString::number(selectedCandidates)},
        {QStringLiteral("successful_uploads"), QString::number(successfulUploads)},
        {QStringLiteral("failed_uploads"), QString::number(failedUploads)},
        {QStringLiteral("missing_files"), QString::number(missingFiles)},
        {QStringLiteral("recovered_in_progress_images"), QString::number(recoveredInProgressImages)},
        {QStringLiteral("recovered_in_progress_series"), QString::number(recoveredInProgressSeries)},
        {QStringLiteral("recovered_in_progress_studies"), QString::number(recoveredInProgressStudies)},
        {QStringLiteral("reconciled_candidates"), QString::number(reconciledCandidates)},
        {QStringLiteral("reconciled_images"), QString::number(reconciledImages)},
        {QStringLiteral("missing_token"), flag(missingToken)},
        {QStringLiteral("was_cancelled"), flag(wasCancelled)},
    };
    // The key is left out, not set to an empty value, when the run was not stopped, so its
    // presence alone marks a stop.
    if (stopReason)
        details.insert(QStringLiteral("stop_reason"), stopReason->rawValue());
    details.insert(executionDetails);
    return details;
}

} // namespace StoreUpload
