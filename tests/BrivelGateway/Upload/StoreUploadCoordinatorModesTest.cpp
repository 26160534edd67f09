/*
 * Tests the coordinator's three execution modes directly, without going through a run request:
 * single mode, parallel per-file mode and parallel chunked batch mode. Each test fills the store
 * through the fixture and takes its pending candidate contexts. It then awaits the mode's task and
 * checks the returned counts and outcomes against the fake uploader's recorded calls, its peak
 * concurrency and the logged events. Cancellation is passed in as a token, and the parallel test
 * shows that an outcome still in flight when the token fires is left out of the result.
 */
#include "BrivelGateway/Upload/StoreUploadCoordinator.h"

#include "tests/BrivelGateway/Upload/StoreUploadFixture.h"

using namespace StoreUpload;

namespace {

class StoreUploadCoordinatorModesTest : public StoreUploadFixture {
protected:
    const QString runId = QStringLiteral("RUN-M");

    // Reduces outcomes or contexts to their storage paths in list order, so that both order and
    // membership can be checked with plain QStringList equality.
    static QStringList pathsOf(const QList<CandidateOutcome>& outcomes)
    {
        QStringList paths;
        for (const CandidateOutcome& outcome : outcomes)
            paths << outcome.context.candidate.storagePath;
        return paths;
    }
    static QStringList pathsOf(const QList<CandidateContext>& contexts)
    {
        QStringList paths;
        for (const CandidateContext& context : contexts)
            paths << context.candidate.storagePath;
        return paths;
    }
};

} // namespace

TEST_F(StoreUploadCoordinatorModesTest, SingleModeWorksTheCandidatesOneAfterAnotherInOrder)
{
    receiveMany(3);
    const QList<CandidateContext> contexts = pendingContexts();
    const auto result = awaitTask(coordinator->runSingleMode(contexts, runId, config));
    EXPECT_EQ(result.startedCandidates, 3);
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(pathsOf(result.outcomes), pathsOf(contexts));
    // A peak of one call in flight shows that the candidates never overlap, and the path
    // comparison above shows that they keep the input order.
    EXPECT_EQ(uploader->maxInFlight, 1);
    for (const StowCall& call : uploader->calls) {
        EXPECT_FALSE(call.multipart);
        EXPECT_EQ(call.deviceId, QStringLiteral("DEVICE-FOR-TESTS"));
    }
    // Each candidate: selected, then its attempt, before the next one is selected.
    EXPECT_EQ(logger.actions().mid(0, 4), (QStringList{"upload_candidate_selected", "upload_attempt_started",
                                                       "upload_attempt_succeeded", "upload_candidate_selected"}));
    // The first selection event carries the run id as its correlation id and attempt 1, and
    // reports one linked image per candidate as the fixture receives them.
    const GatewayLogEvent selected = eventsOf(GatewayLogAction::uploadCandidateSelected).first();
    EXPECT_EQ(selected.category, GatewayLogCategory::send);
    EXPECT_EQ(selected.outcome, GatewayLogOutcome::started);
    EXPECT_EQ(selected.correlationId, runId);
    EXPECT_EQ(selected.attempt, 1);
    EXPECT_EQ(selected.details->value(QStringLiteral("linked_images")), QStringLiteral("1"));
}

TEST_F(StoreUploadCoordinatorModesTest, ParallelFileModeRunsUpToTheLimitAtOnceAndCollectsInFinishingOrder)
{
    // Three run at once, one candidate each. With seven files, the first taking 400 ms and the
    // rest 60 ms, the two free slots work through the other six in about three rounds of 60 ms. So
    // the first outcome collected is not the first file.
    config = ExecutionConfig::make(3, 1, false, false, true);
    receiveMany(7);
    const QList<CandidateContext> contexts = pendingContexts();
    const QString slowFile = contexts.first().candidate.fileURL;
    uploader->delay = [&slowFile](const StowCall& call) {
        return std::chrono::milliseconds(call.files.first() == slowFile ? 400 : 60);
    };
    const auto result = awaitTask(coordinator->runParallelFileMode(contexts, runId, config));
    EXPECT_EQ(result.startedCandidates, 7);
    EXPECT_EQ(result.outcomes.size(), 7);
    EXPECT_EQ(uploader->maxInFlight, 3);
    EXPECT_NE(pathsOf(result.outcomes).first(), pathsOf(contexts).first()) << "the slow first file finishes later";
    // Finishing order differs from start order, so membership is checked by sorting both lists
    // first.
    QStringList collected = pathsOf(result.outcomes);
    QStringList started = pathsOf(contexts);
    collected.sort();
    started.sort();
    EXPECT_EQ(collected, started);
}

TEST_F(StoreUploadCoordinatorModesTest, MoreAllowedThanCandidatesStartsThemAllAtOnce)
{
    // Ten are allowed but there are only three candidates, so the peak in flight is capped by the
    // candidate count. The 150 ms delay keeps all three calls overlapping long enough for the peak
    // to reach three.
    config = ExecutionConfig::make(10, 1, false, false, true);
    receiveMany(3);
    uploader->delay = [](const StowCall&) { return std::chrono::milliseconds(150); };
    const auto result = awaitTask(coordinator->runParallelFileMode(pendingContexts(), runId, config));
    EXPECT_EQ(uploader->maxInFlight, 3);
    EXPECT_EQ(result.outcomes.size(), 3);
}

TEST_F(StoreUploadCoordinatorModesTest, ParallelBatchModeSendsEachChunkAsOneMultipartRequest)
{
    // Chunks of two run two at once. chunkContexts splits five candidates into chunks of 2, 2 and
    // 1, giving three multipart calls, while each candidate still gets its own outcome.
    config = ExecutionConfig::make(2, 2, false, true, true);
    receiveMany(5);
    const QList<CandidateContext> contexts = pendingContexts();
    uploader->delay = [](const StowCall&) { return std::chrono::milliseconds(80); };
    const auto result = awaitTask(coordinator->runParallelBatchMode(
        StoreUploadCoordinator::chunkContexts(contexts, config.batchSize), runId, config));
    EXPECT_EQ(result.startedCandidates, 5);
    ASSERT_EQ(result.outcomes.size(), 5);
    ASSERT_EQ(uploader->calls.size(), 3);
    QList<qsizetype> sizes;
    for (const StowCall& call : uploader->calls) {
        EXPECT_TRUE(call.multipart);
        sizes << call.files.size();
    }
    EXPECT_EQ(sizes, (QList<qsizetype>{2, 2, 1}));
    EXPECT_EQ(uploader->maxInFlight, 2);
    for (const CandidateOutcome& outcome : result.outcomes) {
        EXPECT_EQ(outcome.result, AttemptResult::success);
        EXPECT_TRUE(outcome.details.contains(QStringLiteral("chunk_candidate_count")));
    }
    const QList<GatewayLogEvent> attempts = eventsOf(GatewayLogAction::uploadAttemptStarted);
    ASSERT_EQ(attempts.size(), 3);
    // A chunk attempt carries no per-candidate attempt number; its details give the chunk's size
    // instead.
    EXPECT_FALSE(attempts[0].attempt.has_value());
    EXPECT_EQ(attempts[0].details->value(QStringLiteral("chunk_candidate_count")), QStringLiteral("2"));
}

TEST_F(StoreUploadCoordinatorModesTest, NoContextsStartNothing)
{
    // An empty list returns at once in every mode, logging nothing and making no uploader call.
    EXPECT_EQ(awaitTask(coordinator->runSingleMode({}, runId, config)).startedCandidates, 0);
    EXPECT_EQ(awaitTask(coordinator->runParallelFileMode({}, runId, config)).startedCandidates, 0);
    EXPECT_EQ(awaitTask(coordinator->runParallelBatchMode({}, runId, config)).startedCandidates, 0);
    EXPECT_TRUE(logger.events().isEmpty());
    EXPECT_TRUE(uploader->calls.isEmpty());
}

TEST_F(StoreUploadCoordinatorModesTest, ACancelledRunStartsNoCandidate)
{
    receiveMany(2);
    // The token is cancelled before the call, so no candidate is selected and no image is moved to
    // state 3.
    BrvCancellationToken cancelled;
    cancelled.cancel();
    const auto single = awaitTask(coordinator->runSingleMode(pendingContexts(), runId, config, cancelled));
    EXPECT_EQ(single.startedCandidates, 0);
    EXPECT_TRUE(single.outcomes.isEmpty());
    EXPECT_TRUE(single.cancelled);
    EXPECT_TRUE(logger.events().isEmpty());
    EXPECT_EQ(imagesIn(3), 0);
}

TEST_F(StoreUploadCoordinatorModesTest, ParallelModesStopStartingWorkOnceCancelled)
{
    // Two run at once over six candidates. The first reply cancels the token, so no third
    // candidate is started. The run returns without collecting the other child's outcome, leaving
    // the two started images in state 3 and the four never started in state 0.
    config = ExecutionConfig::make(2, 1, false, false, true);
    receiveMany(6);
    BrvCancellationToken cancellation;
    // The token is captured by value, yet its cancel reaches the run, so copies of it share one
    // cancellation state.
    uploader->reply = [cancellation](const StowCall&) {
        cancellation.cancel();
        return BrvStowInstanceOutcomes{{}, {}, true};
    };
    const auto result = awaitTask(coordinator->runParallelFileMode(pendingContexts(), runId, config, cancellation));
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.startedCandidates, 2) << "only the first two were started";
    EXPECT_EQ(result.outcomes.size(), 1) << "the other child's outcome is not collected";
    EXPECT_EQ(eventsOf(GatewayLogAction::uploadCandidateSelected).size(), 2);
    EXPECT_EQ(imagesIn(3), 2) << "the run loop resets these";
    EXPECT_EQ(imagesIn(0), 4);
}
