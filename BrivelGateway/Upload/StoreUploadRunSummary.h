#pragma once

#include "BrivelGateway/Upload/StoreUploadStopReason.h"

#include <QMap>
#include <QString>

#include <optional>

namespace StoreUpload {

// What one upload run did, as its finished event reports it.
struct RunSummary {
    qint64 selectedCandidates = 0;
    qint64 successfulUploads = 0;
    qint64 failedUploads = 0;
    qint64 missingFiles = 0;
    qint64 recoveredInProgressImages = 0;
    qint64 recoveredInProgressSeries = 0;
    qint64 recoveredInProgressStudies = 0;
    qint64 reconciledCandidates = 0;
    qint64 reconciledImages = 0;
    bool missingToken = false;
    bool wasCancelled = false;
    QMap<QString, QString> executionDetails = {};
    std::optional<StopReason> stopReason = std::nullopt;   // why the run stopped with files still waiting

    // The eleven counters and flags, "stop_reason" when the run stopped, then the execution details
    // (which win on a shared key).
    QMap<QString, QString> logDetails() const;
    bool operator==(const RunSummary&) const = default;
};

} // namespace StoreUpload
