/*
 * Exercises StoreUploadRun end to end through StoreUploadFixture, which provides the database, a
 * scripted uploader that records every call, a logger, a clean-up recorder, the clock and the
 * token. Each test receives images, runs one upload run under scope "RUN-1", and awaits its
 * RunSummary. It then checks the counters, how many images sit in each sync state through
 * imagesIn, and the gateway log events written. Going by the tests' own messages, state 0 is
 * waiting, 1 synced, 2 failed and 3 in progress. The two static helpers are also tested directly,
 * for dropping already seen paths and counting attempts.
 */
#include "BrivelGateway/Upload/StoreUploadRun.h"

#include "tests/BrivelGateway/Upload/StoreUploadFixture.h"
#include "tests/support/Eventually.h"

#include <QDir>

#include <SQLiteCpp/Statement.h>

using namespace StoreUpload;

namespace {

class StoreUploadRunTest : public StoreUploadFixture {
protected:
    // Each call builds a new StoreUploadRun, so nothing a run remembers in memory carries into the
    // next call. Only what the store recorded carries over.
    RunSummary run(BrvCancellationToken cancellation = {})
    {
        StoreUploadRun run(services, scope("RUN-1", cancellation), config);
        // Waits on the run's coroutine task until it finishes and returns its summary.
        return awaitTask(run.run());
    }
};

} // namespace

TEST_F(StoreUploadRunTest, SeenPathsAreDroppedAndAttemptsCountedPerPath)
{
    QSet<QString> seen{QStringLiteral("b")};
    const QList<PendingImageUpload> kept =
        StoreUploadRun::dropSeenCandidates(pendingRecords({"a", "b", "c", "a"}), seen);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].storagePath, QStringLiteral("a"));
    EXPECT_EQ(kept[1].storagePath, QStringLiteral("c"));
    EXPECT_EQ(seen, (QSet<QString>{"a", "b", "c"}));

    QHash<QString, qint64> attempts{{QStringLiteral("c"), 2}};
    // Each context's attempt is the path's previous count plus one: "a" has none, so it gets 1;
    // "c" had 2, so it gets 3. The new count is written back into `attempts`.
    const QList<CandidateContext> contexts = StoreUploadRun::makeCandidateContexts(kept, attempts);
    ASSERT_EQ(contexts.size(), 2);
    EXPECT_EQ(contexts[0].attempt, 1);
    EXPECT_EQ(contexts[1].attempt, 3);
    EXPECT_EQ(attempts.value(QStringLiteral("a")), 1);
}

TEST_F(StoreUploadRunTest, AllFilesUploadInIterationsOfTheFetchLimit)
{
    config = ExecutionConfig::make(1, 1, false, false, false);   // single, fetch limit 4
    receiveMany(9);
    // With 9 images and a fetch limit of 4, the run goes through three iterations of 4, 4 and 1.
    const RunSummary summary = run();
    EXPECT_EQ(summary.selectedCandidates, 9);
    EXPECT_EQ(summary.successfulUploads, 9);
    EXPECT_EQ(summary.failedUploads + summary.missingFiles + summary.reconciledCandidates, 0);
    EXPECT_FALSE(summary.missingToken);
    EXPECT_FALSE(summary.wasCancelled);
    // The summary carries the configuration's own log details, so the log shows which execution
    // mode produced it.
    EXPECT_EQ(summary.executionDetails, config.logDetails());
    EXPECT_EQ(imagesIn(1), 9);
    EXPECT_EQ(uploader->calls.size(), 9);
    // Iterations of 4, 4 and 1: one clean-up request for each, with the run id.
    EXPECT_EQ(cleanup.requests, (QList<QPair<QString, QString>>(
                                    3, qMakePair(QStringLiteral("upload_success"), QStringLiteral("RUN-1")))));
    // Each iteration tells that upload states changed.
    EXPECT_EQ(recordsChanges, 3);

    const QList<GatewayLogEvent> recorded = eventsOf(GatewayLogAction::uploadResultRecorded);
    ASSERT_EQ(recorded.size(), 9);
    EXPECT_EQ(recorded[0].level, GatewayLogLevel::info);
    EXPECT_EQ(recorded[0].outcome, GatewayLogOutcome::succeeded);
    EXPECT_EQ(recorded[0].attempt, 1);
    // A successful result is logged with the file's hash and its sync details as strings.
    EXPECT_TRUE(recorded[0].fileHash.has_value());
    EXPECT_EQ(recorded[0].details->value(QStringLiteral("did_sync")), QStringLiteral("true"));
    EXPECT_EQ(recorded[0].details->value(QStringLiteral("linked_images")), QStringLiteral("1"));
    EXPECT_EQ(recorded[0].details->value(QStringLiteral("updated_images")), QStringLiteral("1"));
    EXPECT_EQ(recorded[0].details->value(QStringLiteral("upload_source")), QStringLiteral("original"));
}

// With JPEG-LS on, the single mode converts the first files of the next iteration while it sends the
// last ones of this iteration, so no file after the run's first waits for its conversion (each goes
// with the body made ready from its copy ahead). Copies kept for an iteration that never comes are
// removed when the run ends.
TEST_F(StoreUploadRunTest, CopiesMadeAheadCarryOverToTheNextIterationAndNoneOutliveTheRun)
{
    config = ExecutionConfig::make(1, 1, true, false, false);   // single, fetch limit 4, JPEG-LS
    receiveMany(9);
    const auto copiesLeft = [this] {
        // Hidden files are listed too, so a copy kept under a hidden name would still be seen as
        // left over.
        return QDir(services->copyFolder().path()).entryList(QDir::Files | QDir::Hidden);
    };
    RunSummary summary = run();
    EXPECT_EQ(summary.successfulUploads, 9);
    ASSERT_EQ(uploader->calls.size(), 9);
    // The first file has nothing converted ahead of it, so its request carries no prepared body.
    // Every later request is expected to carry one.
    EXPECT_FALSE(uploader->calls[0].body);
    for (qsizetype call = 1; call < uploader->calls.size(); ++call)
        EXPECT_TRUE(uploader->calls[call].body) << "request " << call << " waited for its conversion";
    EXPECT_EQ(copiesLeft(), QStringList{});

    // The token goes during the first iteration: the run ends with the next files converted for nothing.
    receiveMany(9);
    uploader->calls.clear();
    // The token is dropped at the first request. The first iteration of 4 still completes, and
    // then the run stops with copies already made for the next iteration; those must be removed as
    // well.
    uploader->onCall = [this](const StowCall&) { token.reset(); };
    summary = run();
    EXPECT_TRUE(summary.missingToken);
    EXPECT_EQ(uploader->calls.size(), 4);
    EXPECT_EQ(copiesLeft(), QStringList{});
}

TEST_F(StoreUploadRunTest, AFileThatFailsIsNotTriedAgainInTheSameRun)
{
    const QStringList uids = receiveMany(3);
    // The cloud refuses the second instance, whatever it is sent with.
    uploader->reply = [&uids](const StowCall&) { return BrvStowInstanceOutcomes{{}, {uids[1]}, true}; };
    const RunSummary summary = run();
    EXPECT_EQ(summary.successfulUploads, 2);
    EXPECT_EQ(summary.failedUploads, 1);
    // The failed file is still pending in the store, but the run skips it because it has already
    // seen that path.
    EXPECT_EQ(uploader->calls.size(), 3) << "the failed file comes back from the store, but this run has seen it";
    EXPECT_EQ(imagesIn(1), 2);
    EXPECT_EQ(imagesIn(2), 1);
    // Takes only the second recorded result, which belongs to the refused file.
    const QList<GatewayLogEvent> failed = eventsOf(GatewayLogAction::uploadResultRecorded).mid(1, 1);
    EXPECT_EQ(failed[0].level, GatewayLogLevel::warning);
    EXPECT_EQ(failed[0].details->value(QStringLiteral("did_sync")), QStringLiteral("false"));

    // Later runs try it again once its delay after the refusal has passed.
    uploader->reply = {};
    // With the default reply restored, an immediate run sends nothing because the file's delay
    // after its refusal has not passed. Moving the clock 60 s lets the next run send it.
    EXPECT_EQ(run().successfulUploads, 0);
    clockTime = clockTime.addSecs(60);
    EXPECT_EQ(run().successfulUploads, 1);
    EXPECT_EQ(imagesIn(1), 3);
}

TEST_F(StoreUploadRunTest, IterationsWithoutASuccessRequestNoCleanUp)
{
    receiveMany(2);
    uploader->reply = [](const StowCall&) -> BrvStowInstanceOutcomes {
        // Every request is refused with status 409, so no iteration has a success and no clean-up
        // is requested.
        throw BrvHttpClientError(BrvHttpClientError::Kind::unacceptableStatusCode, 409);
    };
    const RunSummary summary = run();
    EXPECT_EQ(summary.failedUploads, 2);
    EXPECT_TRUE(cleanup.requests.isEmpty());
}

TEST_F(StoreUploadRunTest, ASuccessTheStoreCouldNotRecordIsLoggedAsAFailureButCounted)
{
    receive();
    // The file's records go while it is being sent (the user deleted the study).
    uploader->onCall = [this](const StowCall&) { exec("DELETE FROM Study"); };
    const RunSummary summary = run();
    EXPECT_EQ(summary.successfulUploads, 1);
    const QList<GatewayLogEvent> recorded = eventsOf(GatewayLogAction::uploadResultRecorded);
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded[0].level, GatewayLogLevel::warning);
    EXPECT_EQ(recorded[0].outcome, GatewayLogOutcome::failed);
    EXPECT_EQ(recorded[0].details->value(QStringLiteral("updated_images")), QStringLiteral("0"));
}

TEST_F(StoreUploadRunTest, AResultTheStoreCannotSaveLeavesTheOtherResultsOfItsIterationRecorded)
{
    config = ExecutionConfig::make(1, 1, false, false, false);   // single, all three in one iteration
    receiveMany(3);
    // The database refuses to save any result for the oldest file, the first of the iteration.
    const PendingImageUpload refused = db->fetchPendingUploads(1).first();
    // The trigger aborts any update that moves this one image to state 1 or 2, so only its result
    // fails to save while the others in the same iteration go through.
    exec("CREATE TRIGGER RefuseOneResult BEFORE UPDATE OF syncState ON DicomImage WHEN NEW.pk = "
         + std::to_string(refused.imageObjectIDs.first())
         + " AND NEW.syncState IN (1, 2) BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const RunSummary summary = run();
    EXPECT_EQ(summary.successfulUploads, 3);
    EXPECT_EQ(imagesIn(1), 2) << "the results after the refused one are saved";
    // The refused image stays in state 3 because its result could not be written.
    EXPECT_EQ(imagesIn(3), 1) << "left in progress for the next run to recover";
    const QList<GatewayLogEvent> recorded = eventsOf(GatewayLogAction::uploadResultRecorded);
    ASSERT_EQ(recorded.size(), 3);
    for (qsizetype i = 0; i < recorded.size(); ++i) {
        SCOPED_TRACE(i);
        const bool isRefused = i == 0;
        EXPECT_EQ(recorded[i].outcome, isRefused ? GatewayLogOutcome::failed : GatewayLogOutcome::succeeded);
        EXPECT_EQ(recorded[i].details->value(QStringLiteral("updated_images")),
                  isRefused ? QStringLiteral("0") : QStringLiteral("1"));
    }
}

TEST_F(StoreUploadRunTest, CandidatesLeftWithoutAnOutcomeAreResetAfterTheResultsThatArrived)
{
    // Calls are held until released. The first call is released on arrival; when the fourth
    // arrives, three are under way and the second call is released. The third and fourth are never
    // answered.
    config = ExecutionConfig::make(3, 1, false, false, true);   // parallel_file, three at once
    receiveMany(4);
    BrvCancellationToken cancellation;
    // The first request goes alone and answers; of the three then under way, the first to end stops
    // the run while the other two are still under way.
    uploader->holdCalls = true;
    uploader->onCall = [this](const StowCall&) {
        if (uploader->calls.size() == 1)
            uploader->release(0);
        if (uploader->calls.size() == 4)
            uploader->release(1);
    };
    // The reply lambda is copied into the uploader, so the answer count lives in shared storage to
    // be seen across calls.
    auto answers = std::make_shared<int>(0);
    uploader->reply = [cancellation, answers](const StowCall&) {
        // The first answer leaves the run alone; the second cancels it but is still a success,
        // which makes 2 successes and 2 candidates without an outcome.
        if ((*answers)++ > 0)
            cancellation.cancel();
        return BrvStowInstanceOutcomes{{}, {}, true};
    };
    const RunSummary summary = run(cancellation);
    EXPECT_TRUE(summary.wasCancelled);
    EXPECT_EQ(summary.selectedCandidates, 4);
    EXPECT_EQ(summary.successfulUploads, 2);
    EXPECT_EQ(summary.reconciledCandidates, 2);
    EXPECT_EQ(summary.reconciledImages, 2);
    EXPECT_EQ(imagesIn(1), 2);
    // The two unanswered candidates go back to waiting instead of staying in progress.
    EXPECT_EQ(imagesIn(0), 2) << "not left in progress";
    EXPECT_EQ(imagesIn(3), 0);

    const QStringList actions = actionsWith(QStringLiteral("RUN-1"));
    const qsizetype reconciled = actions.indexOf(QStringLiteral("upload_iteration_reconciled"));
    ASSERT_GE(reconciled, 0);
    // The reconciliation is logged after the first recorded result, because results are written as
    // replies arrive and unresolved ones are reset afterwards.
    EXPECT_GT(reconciled, actions.indexOf(QStringLiteral("upload_result_recorded")))
        << "a result is recorded as its reply arrives";
    const GatewayLogEvent event = eventsOf(GatewayLogAction::uploadIterationReconciled).first();
    EXPECT_EQ(event.level, GatewayLogLevel::warning);
    EXPECT_EQ(event.details->value(QStringLiteral("selected_candidates")), QStringLiteral("4"));
    EXPECT_EQ(event.details->value(QStringLiteral("completed_outcomes")), QStringLiteral("2"));
    EXPECT_EQ(event.details->value(QStringLiteral("unresolved_candidates")), QStringLiteral("2"));
    EXPECT_EQ(event.details->value(QStringLiteral("reset_images")), QStringLiteral("2"));
}

TEST_F(StoreUploadRunTest, AnEmptyStoreEndsTheRunAfterOneFetch)
{
    const RunSummary summary = run();
    // With nothing to fetch, the summary is all defaults apart from the execution details, and
    // nothing is logged.
    EXPECT_EQ(summary, (RunSummary{.executionDetails = config.logDetails()}));
    EXPECT_TRUE(logger.events().isEmpty());
}

TEST_F(StoreUploadRunTest, AMissingFileIsRecordedAsFailedAndReported)
{
    receiveMany(2);
    // Deletes the oldest pending image's file from disk, so one of the two candidates is missing
    // when the run reaches it.
    QFile::remove(db->fetchPendingUploads(1).first().fileURL);
    const RunSummary summary = run();
    EXPECT_EQ(summary.missingFiles, 1);
    EXPECT_EQ(summary.successfulUploads, 1);
    EXPECT_EQ(imagesIn(2), 1);
    const QList<GatewayLogEvent> missing = eventsOf(GatewayLogAction::uploadCandidateFileMissing);
    ASSERT_EQ(missing.size(), 1);
    EXPECT_EQ(missing[0].level, GatewayLogLevel::warning);
    // A missing file has no size to report.
    EXPECT_FALSE(missing[0].fileSizeBytes.has_value());
}

TEST_F(StoreUploadRunTest, ARecordOutsideTheStorageFolderIsRecordedAsMissingNotLeftWaiting)
{
    receiveMany(2);
    const QString outside = db->fetchPendingUploads(1).first().storagePath;
    db->perform([&outside](SQLite::Database& database) {
        // Rewrites the stored path to climb out of the storage folder. The run must treat it as
        // missing and mark it failed, not send it or leave it waiting.
        SQLite::Statement move(database, "UPDATE DicomImage SET pathString = '../../elsewhere.dcm' WHERE pathString = ?");
        move.bind(1, outside.toStdString());
        move.exec();
    });
    const RunSummary summary = run();
    EXPECT_EQ(summary.missingFiles, 1);
    EXPECT_EQ(summary.successfulUploads, 1);
    EXPECT_EQ(imagesIn(2), 1);
    EXPECT_EQ(imagesIn(0), 0);
    EXPECT_EQ(eventsOf(GatewayLogAction::uploadCandidateFileMissing).size(), 1);
    EXPECT_EQ(uploader->calls.size(), 1) << "nothing outside the storage folder is sent";
}

TEST_F(StoreUploadRunTest, ATokenRemovedDuringARunEndsItAtTheNextIteration)
{
    config = ExecutionConfig::make(1, 1, false, false, false);   // fetch limit 4
    receiveMany(6);
    // The token is dropped at the first request. The iteration of 4 finishes, and the next
    // iteration finds no token and stops, leaving the other 2 images waiting.
    uploader->onCall = [this](const StowCall&) { token.reset(); };
    const RunSummary summary = run();
    EXPECT_TRUE(summary.missingToken);
    EXPECT_EQ(summary.successfulUploads, 4) << "the iteration under way finishes";
    EXPECT_EQ(imagesIn(0), 2);
}

TEST_F(StoreUploadRunTest, AnAbandonedRunEndsAtItsNextStepAndWritesNothingMore)
{
    receiveMany(3);
    uploader->holdCalls = true;
    const RunScope abandoned = scope("RUN-1");
    StoreUploadRun run(services, abandoned, config);
    // Starts the run without awaiting it, so the test can abandon the scope while a request is
    // held.
    QCoro::Task<RunSummary> running = run.run();
    // Waits until the first request is under way before abandoning, so the abort hits a request in
    // flight.
    ASSERT_TRUE(eventually([this] { return !uploader->calls.isEmpty(); }));
    const qsizetype eventsBefore = logger.events().size();
    abandoned.abandon();   // aborts the request it holds
    const RunSummary summary = awaitTask(std::move(running));
    EXPECT_TRUE(summary.wasCancelled);
    EXPECT_EQ(summary.successfulUploads + summary.failedUploads, 0);
    EXPECT_EQ(logger.events().size(), eventsBefore) << "no attempt, result or reconciliation event";
    EXPECT_EQ(uploader->calls.size(), 1);
    // Nothing is written after the abandonment, so the file sent stays in progress, no record
    // changes are reported and no clean-up is requested.
    EXPECT_EQ(imagesIn(3), 1) << "left in progress for the next run to recover";
    EXPECT_EQ(recordsChanges, 0);
    EXPECT_TRUE(cleanup.requests.isEmpty());
}

TEST_F(StoreUploadRunTest, ARefusalNoOtherFileCouldGetPastStopsTheRunAndLeavesEveryFileWaiting)
{
    using Kind = BrvHttpClientError::Kind;
    using Transport = BrvHttpClientError::TransportFailure;
    const struct {
        const char* name;
        std::function<void()> refuse;
        bool termsToAccept;
        StopReason reason;
    } refusals[] = {
        {"an expired session",
         [] {
             BrvErrorResponse expired(BrvErrorCodes::tokenHasExpired, QStringLiteral("Token has expired"));
             expired.setStatusCode(401);
             throw expired;
         },
         false, StopReason::authenticationRefused},
        {"terms to accept", [] { throw BrvHttpClientError(Kind::unacceptableStatusCode, 403); }, true,
         StopReason::termsRefused},
        {"a server failing after its retries", [] { throw BrvHttpClientError(Kind::unacceptableStatusCode, 503); },
         false, StopReason::cloudUnreachable},
        {"a refused connection",
         [] { throw BrvHttpClientError(Kind::sessionTaskFailed, std::nullopt, Transport::cannotConnectToHost); },
         false, StopReason::cloudUnreachable},
    };
    const struct {
        const char* name;
        ExecutionConfig config;
        qsizetype maxRequests;   // the requests already under way when the refusal arrives
    } modes[] = {
        {"single", ExecutionConfig::make(2, 2, false, false, false), 1},
        {"parallel files", ExecutionConfig::make(3, 1, false, false, true), 3},
        {"parallel batches", ExecutionConfig::make(2, 2, false, true, true), 2},
    };
    // Eight images are received once for every case. Because no refusal fails a file, all eight
    // still wait at the start of each case.
    receiveMany(8);
    for (const auto& mode : modes) {
        for (const auto& refusal : refusals) {
            SCOPED_TRACE(std::string(mode.name) + ", " + refusal.name);
            config = mode.config;
            termsStatus.requiresAcceptance = refusal.termsToAccept;
            rebuild();   // nothing remembered from the case before
            logger.clear();
            authenticationRefusals = 0;
            // Calls accumulate across cases, so only the calls made after this point count for the
            // current case.
            const qsizetype before = uploader->calls.size();
            uploader->reply = [&refusal](const StowCall&) -> BrvStowInstanceOutcomes {
                refusal.refuse();
                return {};
            };

            const RunSummary summary = run();

            const qsizetype requests = uploader->calls.size() - before;
            EXPECT_GE(requests, 1);
            // The upper bound is the number of requests a mode can already have in flight; more
            // would mean something was sent after the refusal.
            EXPECT_LE(requests, mode.maxRequests) << "nothing more is sent after the refusal";
            EXPECT_EQ(summary.stopReason, refusal.reason);
            // The stop reason also appears in the summary's log details as its raw value.
            EXPECT_EQ(summary.logDetails().value(QStringLiteral("stop_reason")), refusal.reason.rawValue());
            EXPECT_EQ(summary.failedUploads + summary.successfulUploads, 0);
            EXPECT_EQ(imagesIn(0), 8) << "every file waits, none is marked failed";
            EXPECT_FALSE(eventsOf(GatewayLogAction::uploadAttemptFailed).isEmpty());
            EXPECT_TRUE(eventsOf(GatewayLogAction::uploadResultRecorded).isEmpty());
            // The authentication refusal counter rises once, and only for an expired session.
            EXPECT_EQ(authenticationRefusals, refusal.reason == StopReason::authenticationRefused ? 1 : 0);
        }
    }
}

TEST_F(StoreUploadRunTest, FilesRefusedForTheirContentAreFailedWithTheirReasonWhileTheRunGoesOn)
{
    const QStringList uids = receiveMany(4);
    // The cloud refuses the second instance in a partial success, and the fourth with a conflict.
    uploader->reply = [&uids](const StowCall& call) -> BrvStowInstanceOutcomes {
        // The instance in a request is recognised by finding its UID in the bytes of the file
        // sent.
        QFile file(call.files.first());
        if (!file.open(QIODevice::ReadOnly))
            throw BrvFileError(call.files.first(), file.errorString());
        const QByteArray bytes = file.readAll();
        if (bytes.contains(uids[3].toLatin1()))
            throw BrvHttpClientError(BrvHttpClientError::Kind::unacceptableStatusCode, 409);
        // Every other request gets a partial success refusing the second UID with reason 0xA900,
        // which is logged as the decimal string "43264".
        return BrvStowInstanceOutcomes{{}, {uids[1]}, true, {{uids[1], 0xA900}}};
    };
    const RunSummary summary = run();
    EXPECT_FALSE(summary.stopReason.has_value());
    EXPECT_EQ(uploader->calls.size(), 4) << "every file is tried";
    EXPECT_EQ(summary.successfulUploads, 2);
    EXPECT_EQ(summary.failedUploads, 2);
    EXPECT_EQ(imagesIn(2), 2);
    QStringList kinds;
    QStringList reasons;
    for (const GatewayLogEvent& event : eventsOf(GatewayLogAction::uploadResultRecorded)) {
        if (event.details->value(QStringLiteral("did_sync")) == QStringLiteral("true"))
            continue;
        kinds << event.details->value(QStringLiteral("failure_kind"));
        reasons << event.details->value(QStringLiteral("failure_reason"));
    }
    EXPECT_EQ(kinds, (QStringList{"refused_for_content", "refused_for_content"}));
    // The 409 conflict gives no reason, so the fourth file's failure_reason is empty.
    EXPECT_EQ(reasons, (QStringList{"43264", ""})) << "the Failure Reason where the reply gave one";
}

TEST_F(StoreUploadRunTest, EachResultIsRecordedAsItsReplyArrives)
{
    const struct {
        const char* name;
        ExecutionConfig config;
        // How many images are already synced in this case when the second request is made.
        qint64 syncedBeforeSecondRequest;
    } cases[] = {
        {"single", ExecutionConfig::make(1, 1, false, false, false), 1},
        {"parallel files", ExecutionConfig::make(1, 1, false, false, true), 1},
        {"parallel batches", ExecutionConfig::make(1, 2, false, true, true), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        config = c.config;
        // Each case adds 4 more images; earlier cases leave theirs synced, so counts are taken
        // against `syncedBefore`.
        receiveMany(4);   // one iteration: the fetch limit is 4
        const qint64 syncedBefore = imagesIn(1);
        const qsizetype before = uploader->calls.size();
        std::optional<qint64> syncedAtSecondRequest;
        uploader->onCall = [&](const StowCall&) {
            // Counts only this case's calls, so the check runs exactly at this case's second
            // request.
            if (uploader->calls.size() - before == 2)
                syncedAtSecondRequest = imagesIn(1) - syncedBefore;
        };
        run();
        uploader->onCall = {};
        EXPECT_EQ(syncedAtSecondRequest, c.syncedBeforeSecondRequest)
            << "a process that dies now sends only what is under way again";
        EXPECT_EQ(imagesIn(1) - syncedBefore, 4);
    }
}

TEST_F(StoreUploadRunTest, CopiesLeftByAProcessThatDiedAreRemovedAndNothingElse)
{
    receiveMany(2);
    // Compression is switched on directly in the fixture's configuration, so the run uses the copy
    // folder.
    config.compressionEnabled = true;
    const QString folder = services->copyFolder().path();
    const QStringList leftovers{folder + QStringLiteral("/jpegls-Ab12Cd.dcm"),
                                folder + QStringLiteral("/jpegls-ZZ99zz.dcm")};
    for (const QString& leftover : leftovers) {
        QFile file(leftover);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("patient data");
    }
    const QString notOurs = folder + QStringLiteral("/notes.txt");
    const QString outside = home.filePath(QStringLiteral("kept.dcm"));
    for (const QString& path : {notOurs, outside}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString link = folder + QStringLiteral("/jpegls-Link01.dcm");
    // A link named like a copy points outside the folder, to check that clean-up neither follows
    // nor deletes it.
    ASSERT_TRUE(QFile::link(outside, link));

    const RunSummary summary = run();

    EXPECT_EQ(summary.successfulUploads, 2);
    for (const QString& leftover : leftovers)
        EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_TRUE(QFile::exists(notOurs)) << "only the copies' own names are removed";
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << "a link is never followed or taken for a copy";
    EXPECT_TRUE(QFile::exists(outside));
    // Only notes.txt and the link remain; the run removed the two leftovers and every copy it made
    // itself.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::System).size(), 2) << "the run's own copies are gone too";
    // The mask covers every group and other permission bit, so only the owner may use the folder.
    EXPECT_EQ(QFileInfo(folder).permissions().toInt() & 0x0077, 0) << "the folder is private";
    EXPECT_TRUE(uploader->calls.first().files.first().startsWith(folder + QLatin1Char('/')))
        << "copies are written into the folder";
}
