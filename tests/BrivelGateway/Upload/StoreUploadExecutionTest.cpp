/*
 * Drives StoreUploadExecution's single, parallel-file and parallel-batch modes, its chunking and
 * its chunk upload against real DICOM files received into the test store, with STOW requests
 * answered by the fixture's scripted uploader. Tests fix the order of completions by holding
 * answers and releasing them from onCall, which runs as each request begins. They read the order
 * of work back from the recorded calls, the log actions and the syncState counts. The local
 * fixture also wraps the converter, so a test can see every converted copy, wait for one made on
 * another thread, and check that each copy is deleted afterwards.
 */
#include "BrivelGateway/Upload/StoreUploadExecution.h"

#include "BrivelGateway/Log/GatewayLogger.h"
#include "KorDCMCore/DicomConverterWrapper.h"

#include "tests/BrivelGateway/Upload/StoreUploadFixture.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <thread>

using namespace StoreUpload;

namespace {

// Adds to the shared fixture a record of every converted copy, so the compression tests can count
// conversions and wait on them.
class StoreUploadExecutionTest : public StoreUploadFixture {
protected:
    const QString runId = QStringLiteral("RUN-M");
    // Guards copies and pairs with copyMade, because the converter may run on a thread other than
    // the one that waits in onCall.
    std::mutex copiesMutex;
    std::condition_variable copyMade;
    QStringList copies;   // every converted copy made

    StoreUploadServices::Collaborators collaborators() override
    {
        StoreUploadServices::Collaborators made = StoreUploadFixture::collaborators();
        // Calls the real JPEG-lossless conversion, records only successful results, then wakes any
        // waiter; a failed conversion leaves copies unchanged.
        made.converter = [this](const QString& path, std::optional<QString>* errorText) {
            const std::optional<QString> converted = DicomConverterWrapper::convertToJPEGLossless(path, errorText);
            if (converted) {
                std::lock_guard lock(copiesMutex);
                copies << *converted;
                copyMade.notify_all();
            }
            return converted;
        };
        return made;
    }
    StoreUploadExecution& execution() { return services->execution(); }
    // Uses the same run id as runId, so the correlation id checked in the log matches.
    static RunScope scope(BrvCancellationToken cancellation = {})
    {
        return StoreUploadFixture::scope("RUN-M", cancellation);
    }

    // Storage paths serve as each candidate's identity, so the order of outcomes can be compared
    // with the order of contexts.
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

TEST_F(StoreUploadExecutionTest, SingleModeWorksTheCandidatesOneAfterAnotherInOrder)
{
    receiveMany(3);
    const QList<CandidateContext> contexts = pendingContexts();
    const auto result = awaitTask(execution().runSingleMode(contexts, config, scope()));
    EXPECT_EQ(result.startedCandidates, 3);
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(pathsOf(result.outcomes), pathsOf(contexts));
    // A maximum of one request in flight shows the candidates never overlapped.
    EXPECT_EQ(uploader->maxInFlight, 1);
    for (const StowCall& call : uploader->calls) {
        EXPECT_FALSE(call.multipart);
        EXPECT_EQ(call.deviceId, QStringLiteral("DEVICE-FOR-TESTS"));
    }
    // Each candidate: selected, then its attempt, before the next one is selected.
    EXPECT_EQ(logger.actions().mid(0, 4), (QStringList{"upload_candidate_selected", "upload_attempt_started",
                                                       "upload_attempt_succeeded", "upload_candidate_selected"}));
    // The first selection log carries the run id as its correlation id, attempt 1 and one linked
    // image, as each received file is one image.
    const GatewayLogEvent selected = eventsOf(GatewayLogAction::uploadCandidateSelected).first();
    EXPECT_EQ(selected.category, GatewayLogCategory::send);
    EXPECT_EQ(selected.outcome, GatewayLogOutcome::started);
    EXPECT_EQ(selected.correlationId, runId);
    EXPECT_EQ(selected.attempt, 1);
    EXPECT_EQ(selected.details->value(QStringLiteral("linked_images")), QStringLiteral("1"));
}

// The single mode sends a candidate while its mark in progress is still being saved (here: while the
// database is busy with a long job), and hands its result to the recorder only after the mark, so that
// the mark never overwrites the recorded result.
TEST_F(StoreUploadExecutionTest, SingleModeSendsWhileTheMarkIsSavedAndRecordsTheResultOnlyAfterIt)
{
    receiveMany(2);
    const QList<CandidateContext> contexts = pendingContexts();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> holding;
    // Occupies the database's worker with a job that blocks until release is fulfilled, so any
    // mark queued behind that job cannot be saved yet.
    std::thread busy([this, released, &holding] {
        db->perform([released, &holding](SQLite::Database&) {
            holding.set_value();
            released.wait();
        });
    });
    holding.get_future().wait();   // the database thread is held from here
    int sentWhileHeld = 0;
    // Only the first request finds the job still held; it counts itself and lets the job finish,
    // so the mark is saved while that request is answered.
    uploader->onCall = [&](const StowCall&) {
        if (released.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++sentWhileHeld;
            release.set_value();
        }
    };
    QStringList recordedStates;
    // Reads each image's syncState before writing its result: 3 means the in-progress mark was
    // already saved when the recorder ran. Writing the results then leaves every image in state 1.
    const StoreUploadExecution::OutcomeRecorder record = [&](QList<CandidateOutcome> outcomes) -> QCoro::Task<> {
        for (const CandidateOutcome& outcome : outcomes) {
            const QList<qint64> images = outcome.context.candidate.imageObjectIDs;
            recordedStates << column(("SELECT syncState FROM DicomImage WHERE pk = " + QByteArray::number(images.first()))
                                         .constData());
            db->markUploadResults(images, outcome.context.candidate.storagePath, true);
        }
        co_return;
    };
    const auto result = awaitTask(execution().runSingleMode(contexts, config, scope(), record));
    // The busy thread ends once its job returns after the release.
    busy.join();
    EXPECT_EQ(sentWhileHeld, 1) << "the first request went before its mark was saved";
    EXPECT_EQ(result.outcomes.size(), 2);
    EXPECT_EQ(recordedStates, (QStringList{"3", "3"})) << "each result recorded after its mark";
    EXPECT_EQ(column("SELECT DISTINCT syncState FROM DicomImage"), QStringList{"1"});
}

TEST_F(StoreUploadExecutionTest, ParallelFileModeRunsUpToTheLimitAtOnceAndCollectsInFinishingOrder)
{
    // With parallel retrieve on and batching off, the config selects parallel-file mode with three
    // at once.
    config = ExecutionConfig::make(3, 1, false, false, true);
    receiveMany(8);
    const QList<CandidateContext> contexts = pendingContexts();
    // The first request goes alone and answers; then three are held until all are under way, every
    // request but the second answers at once, and the second answers after all others began.
    uploader->holdCalls = true;
    uploader->onCall = [this](const StowCall&) {
        // index is this request's position in calls, since onCall runs after the request is
        // appended.
        const qsizetype index = uploader->calls.size() - 1;
        EXPECT_TRUE(index == 0 || uploader->calls.size() > 1);
        // The first request must be the only one in flight, and it answers itself.
        if (index == 0) {
            EXPECT_EQ(uploader->maxInFlight, 1);
            uploader->release(0);
        }
        // At the fourth request, the second, third and fourth are under way together, which gives
        // maxInFlight 3. The third and every later request answer at once, while the second waits
        // until the eighth begins.
        if (index == 3)
            uploader->release(2);
        if (index >= 3)
            uploader->release(index);
        if (index == 7)
            uploader->release(1);
    };
    const auto result = awaitTask(execution().runParallelFileMode(contexts, config, scope()));
    EXPECT_EQ(result.startedCandidates, 8);
    EXPECT_EQ(result.outcomes.size(), 8);
    EXPECT_EQ(uploader->maxInFlight, 3);
    EXPECT_EQ(uploader->calls.first().files.first(), contexts.first().candidate.fileURL);
    EXPECT_EQ(pathsOf(result.outcomes).first(), pathsOf(contexts).first()) << "the first went alone";
    // The files after the first are prepared side by side, so the second request may carry any of them.
    const auto slow = std::find_if(contexts.begin(), contexts.end(), [this](const CandidateContext& context) {
        return context.candidate.fileURL == uploader->calls[1].files.first();
    });
    ASSERT_NE(slow, contexts.end());
    // The outcome collected last must be the one whose file the held second request carried.
    EXPECT_EQ(pathsOf(result.outcomes).last(), pathsOf(contexts)[slow - contexts.begin()])
        << "the slow second request finishes last";
    // Sorted copies compare as sets: every context yields exactly one outcome, whatever the
    // finishing order.
    QStringList collected = pathsOf(result.outcomes);
    QStringList started = pathsOf(contexts);
    collected.sort();
    started.sort();
    EXPECT_EQ(collected, started);
}

TEST_F(StoreUploadExecutionTest, MoreAllowedThanCandidatesStartsAllTheOthersOnceTheFirstIsAnswered)
{
    // A limit of ten with four candidates: after the first answers, the other three start
    // together, so maxInFlight is bounded by the candidates left, not by the limit.
    config = ExecutionConfig::make(10, 1, false, false, true);
    receiveMany(4);
    uploader->holdCalls = true;   // the first alone, then until the other three are under way
    uploader->onCall = [this](const StowCall&) {
        // The first call, and the fourth once the three others are held, release everything held
        // so far.
        if (uploader->calls.size() == 1 || uploader->calls.size() == 4)
            uploader->releaseAll();
    };
    const auto result = awaitTask(execution().runParallelFileMode(pendingContexts(), config, scope()));
    EXPECT_EQ(uploader->maxInFlight, 3);
    EXPECT_EQ(result.outcomes.size(), 4);
}

TEST_F(StoreUploadExecutionTest, ARunTheCloudHasAnsweredStartsAsManyAsAllowedAtOnce)
{
    config = ExecutionConfig::make(10, 1, false, false, true);
    receiveMany(3);
    uploader->holdCalls = true;   // until all three are under way
    uploader->onCall = [this](const StowCall&) {
        if (uploader->calls.size() == 3)
            uploader->releaseAll();
    };
    // Marking the scope answered skips the lone first request, so all three candidates start
    // together.
    const StoreUpload::RunScope answered = scope();
    answered.markAnswered();   // an earlier iteration of the run had its reply
    const auto result = awaitTask(execution().runParallelFileMode(pendingContexts(), config, answered));
    EXPECT_EQ(uploader->maxInFlight, 3);
    EXPECT_EQ(result.outcomes.size(), 3);
}

TEST_F(StoreUploadExecutionTest, ParallelBatchModeSendsEachChunkAsOneMultipartRequest)
{
    // Concurrency 2 and batch size 2 in parallel-batch mode: five contexts make chunks of 2, 2 and
    // 1.
    config = ExecutionConfig::make(2, 2, false, true, true);
    receiveMany(5);
    const QList<CandidateContext> contexts = pendingContexts();
    // The first chunk goes alone and answers; the other two answer once both are under way.
    uploader->holdCalls = true;
    uploader->onCall = [this](const StowCall&) {
        // The first chunk answers itself. The second is held until the third begins, and then both
        // in flight are released, which gives maxInFlight 2.
        if (uploader->calls.size() != 2)
            uploader->releaseAll();
    };
    const QList<QList<CandidateContext>> chunks = StoreUploadExecution::chunkContexts(contexts, config.batchSize);
    const auto result = awaitTask(execution().runParallelBatchMode(chunks, config, scope()));
    EXPECT_EQ(result.startedCandidates, 5);
    ASSERT_EQ(result.outcomes.size(), 5);
    ASSERT_EQ(uploader->calls.size(), 3);
    QList<qsizetype> sizes;
    for (const StowCall& call : uploader->calls) {
        EXPECT_TRUE(call.multipart);
        sizes << call.files.size();
    }
    // The first chunk goes alone; the other two are prepared side by side, so either may be sent first.
    EXPECT_EQ(sizes.first(), 2);
    QList<qsizetype> rest = sizes.mid(1);
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(rest, (QList<qsizetype>{1, 2}));
    EXPECT_EQ(uploader->maxInFlight, 2);
    for (const CandidateOutcome& outcome : result.outcomes) {
        EXPECT_EQ(outcome.result, AttemptResult::success);
        EXPECT_TRUE(outcome.details.contains(QStringLiteral("chunk_candidate_count")));
    }
    const QList<GatewayLogEvent> attempts = eventsOf(GatewayLogAction::uploadAttemptStarted);
    ASSERT_EQ(attempts.size(), 3);
    // A chunk's attempt log carries no per-candidate attempt number, only the chunk's size.
    EXPECT_FALSE(attempts[0].attempt.has_value());
    EXPECT_EQ(attempts[0].details->value(QStringLiteral("chunk_candidate_count")), QStringLiteral("2"));
}

TEST_F(StoreUploadExecutionTest, NoContextsStartNothing)
{
    EXPECT_EQ(awaitTask(execution().runSingleMode({}, config, scope())).startedCandidates, 0);
    EXPECT_EQ(awaitTask(execution().runParallelFileMode({}, config, scope())).startedCandidates, 0);
    EXPECT_EQ(awaitTask(execution().runParallelBatchMode({}, config, scope())).startedCandidates, 0);
    // Empty input emits no log events and sends no request in any mode.
    EXPECT_TRUE(logger.events().isEmpty());
    EXPECT_TRUE(uploader->calls.isEmpty());
}

TEST_F(StoreUploadExecutionTest, ACancelledRunStartsNoCandidate)
{
    receiveMany(2);
    BrvCancellationToken cancelled;
    cancelled.cancel();
    const auto single = awaitTask(execution().runSingleMode(pendingContexts(), config, scope(cancelled)));
    EXPECT_EQ(single.startedCandidates, 0);
    EXPECT_TRUE(single.outcomes.isEmpty());
    EXPECT_TRUE(single.cancelled);
    EXPECT_TRUE(logger.events().isEmpty());
    // No image was marked in progress (state 3), since no candidate started.
    EXPECT_EQ(imagesIn(3), 0);
}

TEST_F(StoreUploadExecutionTest, ParallelModesStopStartingWorkOnceCancelled)
{
    config = ExecutionConfig::make(2, 1, false, false, true);
    receiveMany(6);
    BrvCancellationToken cancellation;
    // The first answer widens the run to two at once; the next answer cancels it.
    auto answers = std::make_shared<int>(0);
    // The counter sits behind a shared_ptr so every copy of the reply lambda counts the same
    // answers; the first answer passes and the second cancels.
    uploader->reply = [cancellation, answers](const StowCall&) {
        if ((*answers)++ > 0)
            cancellation.cancel();
        return BrvStowInstanceOutcomes{{}, {}, true};
    };
    const auto result = awaitTask(execution().runParallelFileMode(pendingContexts(), config, scope(cancellation)));
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.startedCandidates, 3) << "the first alone, then two at once";
    EXPECT_EQ(result.outcomes.size(), 2) << "the other child's outcome is not collected";
    EXPECT_EQ(eventsOf(GatewayLogAction::uploadCandidateSelected).size(), 3);
    // Three images were marked in progress and stay so, while the three never started keep state
    // 0.
    EXPECT_EQ(imagesIn(3), 3) << "the run loop resets these";
    EXPECT_EQ(imagesIn(0), 3);
}

TEST_F(StoreUploadExecutionTest, ContextsAreCutIntoConsecutiveChunks)
{
    QHash<QString, qint64> attempts;
    // pendingRecords gives records whose storage paths are 1 to 5, so chunk contents can be
    // checked by path.
    const QList<CandidateContext> five =
        StoreUploadRun::makeCandidateContexts(pendingRecords({"1", "2", "3", "4", "5"}), attempts);
    // Chunks keep the input order: a size above the count gives one chunk, and a size of zero or
    // below gives none.
    const struct {
        const char* name;
        QList<CandidateContext> contexts;
        qint64 batchSize;
        QList<qsizetype> sizes;
    } cases[] = {
        {"five by two", five, 2, {2, 2, 1}}, {"five by five", five, 5, {5}},  {"five by nine", five, 9, {5}},
        {"size zero", five, 0, {}},          {"negative size", five, -3, {}}, {"no contexts", {}, 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto chunks = StoreUploadExecution::chunkContexts(c.contexts, c.batchSize);
        QList<qsizetype> sizes;
        QStringList order;
        for (const auto& chunk : chunks) {
            sizes << chunk.size();
            for (const CandidateContext& context : chunk)
                order << context.candidate.storagePath;
        }
        EXPECT_EQ(sizes, c.sizes);
        // Order is checked only where chunks exist; every non-empty case holds all five paths.
        if (!chunks.isEmpty()) {
            EXPECT_EQ(order, (QStringList{"1", "2", "3", "4", "5"}));
        }
    }
}

TEST_F(StoreUploadExecutionTest, AChunkWhoseFilesAreAllGoneSendsNothing)
{
    receiveMany(2);
    const QList<CandidateContext> contexts = pendingContexts();
    // Removing every file before the upload leaves nothing to send.
    for (const CandidateContext& context : contexts)
        QFile::remove(context.candidate.fileURL);
    const QList<CandidateOutcome> outcomes =
        awaitTask(execution().uploadChunk(contexts, config, scope()));
    ASSERT_EQ(outcomes.size(), 2);
    for (const CandidateOutcome& outcome : outcomes) {
        // chunk_candidate_count counts the whole chunk, missing files included.
        EXPECT_EQ(outcome.result, AttemptResult::missingFile);
        EXPECT_EQ(outcome.details.value(QStringLiteral("chunk_candidate_count")), QStringLiteral("2"));
    }
    EXPECT_TRUE(uploader->calls.isEmpty());
}

TEST_F(StoreUploadExecutionTest, AChunkListsItsMissingFilesFirstAndRemovesItsCopies)
{
    receiveMany(3);
    // With compression on, each present file is converted before sending.
    config.compressionEnabled = true;
    const QList<CandidateContext> contexts = pendingContexts();
    // Only the middle file is removed, so the chunk has one missing file and two present ones.
    QFile::remove(contexts[1].candidate.fileURL);
    const QList<CandidateOutcome> outcomes =
        awaitTask(execution().uploadChunk(contexts, config, scope()));
    ASSERT_EQ(outcomes.size(), 3);
    // The missing candidate's outcome comes first, then the sent ones in input order.
    EXPECT_EQ(outcomes[0].context, contexts[1]);
    EXPECT_EQ(outcomes[0].result, AttemptResult::missingFile);
    EXPECT_EQ(outcomes[1].context, contexts[0]);
    EXPECT_EQ(outcomes[2].context, contexts[2]);
    EXPECT_EQ(outcomes[1].details.value(QStringLiteral("upload_source")), QStringLiteral("converted"));
    ASSERT_EQ(uploader->calls.size(), 1);
    EXPECT_TRUE(uploader->calls.first().multipart);
    EXPECT_EQ(uploader->calls.first().files.size(), 2);
    const QList<GatewayLogEvent> started = eventsOf(GatewayLogAction::uploadAttemptStarted);
    ASSERT_EQ(started.size(), 1);
    // The attempt's file hash comes from the first present candidate's stored file, not from its
    // converted copy.
    EXPECT_EQ(started[0].fileHash, GatewayLogger::fileHash(contexts[0].candidate.fileURL));
    // Only the two present files were converted.
    ASSERT_EQ(copies.size(), 2);
    for (const QString& copy : copies)
        EXPECT_FALSE(QFile::exists(copy)) << "a converted copy is removed after the upload";
}

TEST_F(StoreUploadExecutionTest, SingleModeConvertsTheNextFilesWhileItSendsEachFileConvertedOnce)
{
    receiveMany(6);
    config.compressionEnabled = true;
    const QList<CandidateContext> contexts = pendingContexts();
    // While the first file is sent, the next one is converted.
    bool convertedWhileSending = false;
    // The first request blocks here for up to 30 seconds until a second copy exists. That can only
    // happen if the next file is converted while this send is under way.
    uploader->onCall = [&](const StowCall&) {
        if (uploader->calls.size() != 1)
            return;
        std::unique_lock lock(copiesMutex);
        convertedWhileSending = copyMade.wait_for(lock, std::chrono::seconds(30), [&] { return copies.size() >= 2; });
    };
    const auto result = awaitTask(execution().runSingleMode(contexts, config, scope()));
    ASSERT_EQ(result.outcomes.size(), 6);
    for (const CandidateOutcome& outcome : result.outcomes)
        EXPECT_EQ(outcome.details.value(QStringLiteral("upload_source")), QStringLiteral("converted"));
    EXPECT_EQ(uploader->maxInFlight, 1);
    EXPECT_EQ(copies.size(), 6) << "each file converted once";
    EXPECT_TRUE(convertedWhileSending);
    // A file converted ahead also goes with its request's body made ready (hashed) ahead.
    ASSERT_EQ(uploader->calls.size(), 6);
    EXPECT_FALSE(uploader->calls.first().body) << "the first file was converted at its turn";
    // Every later request carries its prepared body, which lists the same converted file as the
    // call.
    for (const StowCall& call : uploader->calls.mid(1)) {
        ASSERT_TRUE(call.body);
        EXPECT_EQ(call.body->files, call.files);
        EXPECT_TRUE(copies.contains(call.files.value(0)));
        EXPECT_FALSE(call.multipart);
    }
    for (const QString& copy : copies)
        EXPECT_FALSE(QFile::exists(copy));
    // Still one candidate after another: selected, then its attempt, before the next one is selected.
    EXPECT_EQ(logger.actions().mid(0, 4), (QStringList{"upload_candidate_selected", "upload_attempt_started",
                                                       "upload_attempt_succeeded", "upload_candidate_selected"}));
}

TEST_F(StoreUploadExecutionTest, FilesConvertedAheadOfACancelledSingleRunAreRemovedAndNeverSent)
{
    receiveMany(5);
    config.compressionEnabled = true;
    BrvCancellationToken cancellation;
    // The first answer cancels the run, so no later candidate is started.
    uploader->reply = [cancellation](const StowCall&) {
        cancellation.cancel();
        return BrvStowInstanceOutcomes{{}, {}, true};
    };
    const auto result = awaitTask(execution().runSingleMode(pendingContexts(), config, scope(cancellation)));
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.startedCandidates, 1);
    EXPECT_EQ(uploader->calls.size(), 1);
    EXPECT_EQ(eventsOf(GatewayLogAction::uploadCandidateSelected).size(), 1) << "the others were never selected";
    EXPECT_EQ(imagesIn(3), 1) << "nor marked: only the one sent is in progress";
    // More than one copy shows that files were converted ahead; every copy, sent or not, is
    // deleted.
    EXPECT_GT(copies.size(), 1);
    for (const QString& copy : copies)
        EXPECT_FALSE(QFile::exists(copy));
}
