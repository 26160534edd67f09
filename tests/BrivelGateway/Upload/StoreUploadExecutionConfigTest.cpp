/*
 * Checks how ExecutionConfig turns the stored upload settings into a run mode, a concurrency, a
 * batch size and a fetch limit. It also checks how current() reads those settings from Settings
 * and UserDefaults, and which keys logDetails() reports.
 */
#include "BrivelGateway/Upload/StoreUploadExecutionConfig.h"

#include "BrivelGateway/Settings/Settings.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <limits>

using namespace StoreUpload;

// Limits below one become one, as the zero and negative rows show. The expected fetch limits fit
// concurrency × 4 in single and file mode (3 × 4 = 12) and concurrency × batch size × 2 in batch
// mode (3 × 5 × 2 = 30). The last row expects a product past the qint64 range to stop at its
// largest value.
TEST(StoreUploadExecutionConfigTest, TheSettingsChooseModeConcurrencyAndLimits)
{
    const struct {
        const char* name;
        qint64 wadoLimit;
        qint64 batchCount;
        bool batch;
        bool retrieve;
        ExecutionMode mode;
        qint64 maxConcurrent;
        qint64 batchSize;
        qint64 fetchLimit;
    } cases[] = {
        {"the defaults", 2, 2, true, false, ExecutionMode::single, 2, 2, 8},
        {"the defaults with parallel retrieve", 2, 2, true, true, ExecutionMode::parallelBatch, 2, 2, 8},
        {"batches of five, three at once", 3, 5, true, true, ExecutionMode::parallelBatch, 3, 5, 30},
        {"files, three at once", 3, 5, false, true, ExecutionMode::parallelFile, 3, 5, 12},
        {"no parallel retrieve ignores the batch setting", 3, 5, true, false, ExecutionMode::single, 3, 5, 12},
        {"limits below one count as one", 0, 0, true, true, ExecutionMode::parallelBatch, 1, 1, 2},
        {"negative limits count as one", -4, -1, false, true, ExecutionMode::parallelFile, 1, 1, 4},
        {"a product beyond 64 bits stays the largest limit", std::numeric_limits<qint64>::max() / 2, 3, true, true,
         ExecutionMode::parallelBatch, std::numeric_limits<qint64>::max() / 2, 3, std::numeric_limits<qint64>::max()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ExecutionConfig config = ExecutionConfig::make(c.wadoLimit, c.batchCount, false, c.batch, c.retrieve);
        EXPECT_EQ(config.mode, c.mode);
        EXPECT_EQ(config.maxConcurrent, c.maxConcurrent);
        EXPECT_EQ(config.batchSize, c.batchSize);
        EXPECT_EQ(config.fetchLimit, c.fetchLimit);
        // batchEnabled echoes the setting even where the mode ignores it, as in the row without
        // parallel retrieve.
        EXPECT_EQ(config.batchEnabled, c.batch);
    }
}

TEST(StoreUploadExecutionConfigTest, CurrentReadsTheStoredSettings)
{
    TestHome home;
    UserDefaults defaults(home.filePath(QStringLiteral("defaults.json")));
    Settings settings(defaults);
    // A fresh store gives the same config as make(2, 2, true, true, false).
    EXPECT_EQ(ExecutionConfig::current(settings, defaults), ExecutionConfig::make(2, 2, true, true, false));
    settings.wadoLimit = 4;
    settings.brivelCloudBatchEnabled = false;
    settings.brivelCloudCompressToLS = false;
    // A stored retrieve mode of 1 turns parallel retrieve on, so with batching off the mode
    // becomes parallelFile and the fetch limit 4 × 4 = 16.
    ASSERT_TRUE(defaults.set(Settings::retrieveModeKey, qint64(1)));
    const ExecutionConfig config = ExecutionConfig::current(settings, defaults);
    EXPECT_EQ(config.mode, ExecutionMode::parallelFile);
    EXPECT_EQ(config.fetchLimit, 16);
    EXPECT_FALSE(config.compressionEnabled);
}

TEST(StoreUploadExecutionConfigTest, LogDetailsNameTheModeAndTheSettingsButNotTheFetchLimit)
{
    const QMap<QString, QString> expected{{"execution_mode", "parallel_file"},
                                          {"batch_enabled", "false"},
                                          {"batch_size", "5"},
                                          {"max_concurrent", "3"},
                                          {"compression_enabled", "true"}};
    // The mode and the booleans appear as snake-case strings, and fetch_limit is left out of the
    // map.
    EXPECT_EQ(ExecutionConfig::make(3, 5, true, false, true).logDetails(), expected);
    EXPECT_EQ(ExecutionMode::fromRawValue(QStringLiteral("parallel_batch")), ExecutionMode::parallelBatch);
    // fromRawValue accepts only the exact raw spelling, not the enumerator's camel-case name.
    EXPECT_FALSE(ExecutionMode::fromRawValue(QStringLiteral("parallelBatch")).has_value());
}
