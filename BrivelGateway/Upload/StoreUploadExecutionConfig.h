#pragma once

#include "BrivelGateway/Upload/StoreUploadExecutionMode.h"

#include <QMap>
#include <QString>

class Settings;
class UserDefaults;

namespace StoreUpload {

// How one upload run works, read afresh from the settings for every request and every run.
struct ExecutionConfig {
    ExecutionMode mode = ExecutionMode::single;
    bool batchEnabled = false;   // as stored, also when the mode is not parallelBatch
    qint64 maxConcurrent = 1;   // uploads (parallelFile) or chunks (parallelBatch) at the same time
    qint64 batchSize = 1;   // candidates per chunk in parallelBatch
    bool compressionEnabled = false;   // send a JPEG-LS lossless copy of each file
    qint64 fetchLimit = 1;   // most pending files taken by one run iteration

    // From "wadoLimit", "brivelCloudBatchUploadCount", "brivelCloudCompressToLS",
    // "brivelCloudBatchEnabled" and "BrivelRetrieveMode".
    static ExecutionConfig current(Settings& settings, UserDefaults& defaults);
    static ExecutionConfig current();   // the application object's settings
    static ExecutionConfig make(qint64 wadoLimit, qint64 batchUploadCount, bool compressToLS, bool batchEnabled,
                                bool parallelRetrieve);

    // "execution_mode", "batch_enabled", "batch_size", "max_concurrent" and "compression_enabled".
    QMap<QString, QString> logDetails() const;

    bool operator==(const ExecutionConfig&) const = default;
};

} // namespace StoreUpload
