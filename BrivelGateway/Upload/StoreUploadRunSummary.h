#pragma once

#include <QMap>
#include <QString>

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

    // The eleven counters and flags, then the execution details (which win on a shared key).
    QMap<QString, QString> logDetails() const;
    bool operator==(const RunSummary&) const = default;
};

} // namespace StoreUpload
