#pragma once

#include "BrivelGateway/LocalStore/GatewayDatabaseError.h"
#include "BrivelGateway/LocalStore/ImportedFileRecord.h"

#include <QtGlobal>

#include <optional>

// What the recording, bookkeeping, deletion and pruning operations of the local database report.

// One file of those recorded together: its record, or none when it has no usable patient key or failed.
struct RecordedFile {
    std::optional<ImportedFileRecord> record;
    std::optional<GatewayDatabaseError> failure;
};

struct InProgressRecovery {
    qint64 images = 0;
    qint64 series = 0;
    qint64 studies = 0;
    bool saved = false;
    bool operator==(const InProgressRecovery&) const = default;
};

struct LocalDeleteResult {
    qint64 requested = 0;
    qint64 deleted = 0;
    qint64 failed = 0;
    bool operator==(const LocalDeleteResult&) const = default;
};

struct LocalPruneResult {
    qint64 eligibleImageCount = 0;
    qint64 deletedImageCount = 0;
    qint64 deletedSeriesCount = 0;
    qint64 deletedStudyCount = 0;
    qint64 deletedFileCount = 0;
    qint64 failedImageCount = 0;
    bool operator==(const LocalPruneResult&) const = default;
};
