/*
 * Checks that logDetails renders the summary's counters and flags as strings, and that where
 * executionDetails holds the same key, its value replaces the counter's.
 */
#include "BrivelGateway/Upload/StoreUploadRunSummary.h"

#include <gtest/gtest.h>

TEST(StoreUploadRunSummaryTest, ExecutionDetailsWinOverACounterOfTheSameKey)
{
    StoreUpload::RunSummary summary;
    summary.successfulUploads = 12;
    summary.wasCancelled = true;
    summary.executionDetails = {{QStringLiteral("execution_mode"), QStringLiteral("single")},
                                {QStringLiteral("missing_files"), QStringLiteral("from the execution")}};
    const QMap<QString, QString> details = summary.logDetails();
    // The shared key "missing_files" produces a single entry, so the map holds counters and
    // execution details without a duplicate.
    EXPECT_EQ(details.size(), 12);
    EXPECT_EQ(details.value(QStringLiteral("successful_uploads")), QStringLiteral("12"));
    EXPECT_EQ(details.value(QStringLiteral("was_cancelled")), QStringLiteral("true"));
    // Flags that were never set still appear, rendered as "false".
    EXPECT_EQ(details.value(QStringLiteral("missing_token")), QStringLiteral("false"));
    EXPECT_EQ(details.value(QStringLiteral("missing_files")), QStringLiteral("from the execution"));
}
