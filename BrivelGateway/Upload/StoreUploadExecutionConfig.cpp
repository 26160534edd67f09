/*
 * Builds an ExecutionConfig from the stored settings: the limits are raised to at least 1, the
 * mode is chosen from the parallel-retrieve and batch flags, and a fetch limit is derived from
 * them by multiplication that saturates at the largest qint64. logDetails gives the same values as
 * text for upload events.
 */
#include "BrivelGateway/Upload/StoreUploadExecutionConfig.h"

#include "BrivelGateway/Settings/Settings.h"

#include <algorithm>
#include <limits>

namespace StoreUpload {

namespace {

// Settings far beyond any sensible value must not wrap around into a small or negative limit.
qint64 saturatingProduct(std::initializer_list<qint64> factors)
{
    // For example, {3, 10, 2} gives 60; a factor that makes the product overflow gives the largest
    // qint64 instead.
    qint64 product = 1;
    for (qint64 factor : factors) {
        // The GCC/Clang builtin stores the wrapped product and returns true when it overflowed.
        if (__builtin_mul_overflow(product, factor, &product))
            return std::numeric_limits<qint64>::max();
    }
    return product;
}

QString configFlag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

ExecutionConfig ExecutionConfig::current(Settings& settings, UserDefaults& defaults)
{
    return make(settings.wadoLimit.value(), settings.brivelCloudBatchUploadCount.value(),
                settings.brivelCloudCompressToLS.value(), settings.brivelCloudBatchEnabled.value(),
                Settings::parallelRetrieveEnabled(defaults));
}

ExecutionConfig ExecutionConfig::current()
{
    return current(Settings::shared(), UserDefaults::standard());
}

ExecutionConfig ExecutionConfig::make(qint64 wadoLimit, qint64 batchUploadCount, bool compressToLS, bool batchEnabled,
                                      bool parallelRetrieve)
{
    ExecutionConfig config;
    // A limit of 0 or -5 becomes 1, so every mode has at least one place.
    config.maxConcurrent = std::max<qint64>(wadoLimit, 1);
    config.batchSize = std::max<qint64>(batchUploadCount, 1);
    config.compressionEnabled = compressToLS;
    config.batchEnabled = batchEnabled;
    // The batch mode needs both flags; batchEnabled alone leaves the single mode.
    if (parallelRetrieve && batchEnabled) {
        config.mode = ExecutionMode::parallelBatch;
        // Two chunks per place: maxConcurrent 3 and batchSize 10 give 60 files per iteration.
        config.fetchLimit = saturatingProduct({config.maxConcurrent, config.batchSize, 2});
    } else {
        config.mode = parallelRetrieve ? ExecutionMode::parallelFile : ExecutionMode::single;
        // Four files per place: maxConcurrent 3 gives 12, and the single mode with 1 gives 4.
        config.fetchLimit = saturatingProduct({config.maxConcurrent, 4});
    }
    config.fetchLimit = std::max<qint64>(config.fetchLimit, 1);
    return config;
}

QMap<QString, QString> ExecutionConfig::logDetails() const
{
    return {{QStringLiteral("execution_mode"), mode.rawValue()},
            {QStringLiteral("batch_enabled"), configFlag(batchEnabled)},
            {QStringLiteral("batch_size"), QString::number(batchSize)},
            {QStringLiteral("max_concurrent"), QString::number(maxConcurrent)},
            {QStringLiteral("compression_enabled"), configFlag(compressionEnabled)}};
}

} // namespace StoreUpload
