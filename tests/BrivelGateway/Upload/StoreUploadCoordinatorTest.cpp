/*
 * Tests how the coordinator turns upload requests into runs. Requests are decided on the event
 * loop, and a request made during a run is requeued and folded into one deferred run. Each run
 * logs its start, its results and its finish under one run id. Other tests cover when the settings
 * are read, a run without a token, requests from another thread, destroying the coordinator
 * mid-run, the signals a run emits, and holding back a refused token. The fixture's fake uploader
 * can hold, delay or replace replies, and the clock and token are the fixture's own values.
 */
#include "BrivelGateway/Upload/StoreUploadCoordinator.h"

#include "tests/BrivelGateway/Upload/StoreUploadFixture.h"
#include "tests/support/Eventually.h"

#include <QRegularExpression>

#include <thread>

using namespace StoreUpload;

namespace {

class StoreUploadCoordinatorTest : public StoreUploadFixture {
protected:
    // After the last expected run finished: an owed run would have been asked for in the same step
    // and decided at the next turn of the event loop.
    void expectNoFurtherRun(qsizetype runs)
    {
        QCoreApplication::processEvents();
        EXPECT_FALSE(coordinator->isRunInProgress());
        EXPECT_EQ(eventsOf(GatewayLogAction::uploadRunStarted).size(), runs);
    }
};

// Keeps only upload-queue events, each written as 'action:trigger'. Events without a trigger
// detail end in a bare colon, as in 'upload_run_finished:'.
QStringList queueActions(const QList<GatewayLogEvent>& events)
{
    QStringList actions;
    for (const GatewayLogEvent& event : events) {
        if (event.category == GatewayLogCategory::uploadQueue)
            actions << event.action.rawValue() + QLatin1Char(':') + event.details->value(QStringLiteral("trigger"));
    }
    return actions;
}

} // namespace

TEST_F(StoreUploadCoordinatorTest, RequestsDuringARunFoldIntoExactlyOneMoreRun)
{
    receiveMany(2);
    uploader->holdCalls = true;   // the run stays under way until the requests are decided
    QSignalSpy finished(coordinator.get(), &StoreUploadCoordinator::runFinished);
    coordinator->requestUpload(QStringLiteral("app_launch"));
    QCoreApplication::processEvents();   // the first request's decision: the run starts
    ASSERT_TRUE(coordinator->isRunInProgress());
    // Waiting for the first held call makes sure the run has reached the upload step before the
    // ten requests arrive.
    ASSERT_TRUE(eventually([this] { return !uploader->calls.isEmpty(); }, std::chrono::seconds(20)));
    for (int i = 0; i < 10; ++i)
        coordinator->requestUpload(QStringLiteral("receive_import_succeeded"));
    QCoreApplication::processEvents();   // their decisions
    // Holding is turned off before the release, so the deferred run's own calls go through without
    // being held.
    uploader->holdCalls = false;
    uploader->releaseAll();
    ASSERT_TRUE(eventually([&finished] { return finished.count() >= 2; }, std::chrono::seconds(40)));
    expectNoFurtherRun(2);   // ten requests during a run owe one run, not ten

    const QStringList actions = queueActions(logger.events());
    EXPECT_EQ(actions.count(QStringLiteral("upload_run_requeued:receive_import_succeeded")), 10);
    EXPECT_EQ(actions.count(QStringLiteral("upload_run_started:app_launch")), 1);
    EXPECT_EQ(actions.count(QStringLiteral("upload_run_started:deferred_while_running")), 1);
    // After the first finish, the owed run is requested and then started, both with the trigger
    // deferred_while_running, in that order.
    const qsizetype firstFinish = actions.indexOf(QStringLiteral("upload_run_finished:"));
    EXPECT_EQ(actions.mid(firstFinish, 3),
              (QStringList{"upload_run_finished:", "upload_run_requested:deferred_while_running",
                           "upload_run_started:deferred_while_running"}));
    const QList<GatewayLogEvent> requeued = eventsOf(GatewayLogAction::uploadRunRequeued);
    EXPECT_EQ(requeued.first().details->value(QStringLiteral("reason")), QStringLiteral("run_already_in_progress"));
    EXPECT_EQ(requeued.first().outcome, GatewayLogOutcome::queued);
}

TEST_F(StoreUploadCoordinatorTest, EveryEventOfARunCarriesItsRunIdAndRequestsCarryNone)
{
    receiveMany(3);
    // Two triggers give two runs: the first uploads the three images and the second finds nothing.
    // runsAfter returns pairs of run id and summary.
    const auto runs = runsAfter({QStringLiteral("app_launch"), QStringLiteral("auth_state_changed")}, 2);
    ASSERT_EQ(runs.size(), 2);
    const QRegularExpression upperUuid(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    EXPECT_TRUE(upperUuid.match(runs[0].first).hasMatch()) << runs[0].first.toStdString();
    EXPECT_NE(runs[0].first, runs[1].first);

    // Requests and requeues are logged before any run exists, so they carry no correlation id.
    for (const GatewayLogEvent& event : eventsOf(GatewayLogAction::uploadRunRequested))
        EXPECT_FALSE(event.correlationId.has_value());
    for (const GatewayLogEvent& event : eventsOf(GatewayLogAction::uploadRunRequeued))
        EXPECT_FALSE(event.correlationId.has_value());
    // Among the first run's events, the start comes first and the finish last, with one result
    // record per image.
    const QStringList first = actionsWith(runs[0].first);
    EXPECT_EQ(first.first(), QStringLiteral("upload_run_started"));
    EXPECT_EQ(first.last(), QStringLiteral("upload_run_finished"));
    EXPECT_EQ(first.count(QStringLiteral("upload_result_recorded")), 3);
    EXPECT_EQ(runs[0].second.successfulUploads, 3);
    EXPECT_EQ(runs[1].second.selectedCandidates, 0) << "the second run found nothing new";
}

TEST_F(StoreUploadCoordinatorTest, TheFinishedEventCarriesTheSummaryAndTheExecutionDetails)
{
    receiveMany(2);
    const auto runs = runsAfter({QStringLiteral("app_launch")});
    const QList<GatewayLogEvent> finished = eventsOf(GatewayLogAction::uploadRunFinished);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0].level, GatewayLogLevel::info);
    EXPECT_EQ(finished[0].outcome, GatewayLogOutcome::completed);
    // The summary counts together with the fixture's default config: single mode, chunk size 2,
    // two at once, no compression.
    const QMap<QString, QString> expected{{"selected_candidates", "2"},
                                          {"successful_uploads", "2"},
                                          {"failed_uploads", "0"},
                                          {"missing_files", "0"},
                                          {"recovered_in_progress_images", "0"},
                                          {"recovered_in_progress_series", "0"},
                                          {"recovered_in_progress_studies", "0"},
                                          {"reconciled_candidates", "0"},
                                          {"reconciled_images", "0"},
                                          {"missing_token", "false"},
                                          {"was_cancelled", "false"},
                                          {"execution_mode", "single"},
                                          {"batch_enabled", "false"},
                                          {"batch_size", "2"},
                                          {"max_concurrent", "2"},
                                          {"compression_enabled", "false"}};
    EXPECT_EQ(*finished[0].details, expected);
}

TEST_F(StoreUploadCoordinatorTest, TheRunUsesTheSettingsAsTheyAreWhenTheRequestIsDecided)
{
    receive();
    // The request is only decided on the event loop, so the run uses the config changed on the
    // next line. The requested event still reports single, the started event reports
    // parallel_batch, and the one image goes out as a multipart call.
    coordinator->requestUpload(QStringLiteral("app_launch"));   // decided later, on the event loop
    config = ExecutionConfig::make(3, 5, false, true, true);
    QSignalSpy finished(coordinator.get(), &StoreUploadCoordinator::runFinished);
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(eventsOf(GatewayLogAction::uploadRunRequested).first().details->value(QStringLiteral("execution_mode")),
              QStringLiteral("single"));
    EXPECT_EQ(eventsOf(GatewayLogAction::uploadRunStarted).first().details->value(QStringLiteral("execution_mode")),
              QStringLiteral("parallel_batch"));
    ASSERT_EQ(uploader->calls.size(), 1);
    EXPECT_TRUE(uploader->calls.first().multipart);
}

TEST_F(StoreUploadCoordinatorTest, WithoutATokenARunStillRecoversAndEndsAtOnce)
{
    receiveMany(2);
    // Every image is put in state 3, so the run has something to recover even though it sends
    // nothing. The summary then reports two images and two series recovered, and the images go
    // back to state 0.
    exec("UPDATE DicomImage SET syncState = 3");
    // Without a token, the run still recovers but stops before selecting any candidate.
    token.reset();
    const auto runs = runsAfter({QStringLiteral("app_launch")});
    ASSERT_EQ(runs.size(), 1);
    const RunSummary& summary = runs[0].second;
    EXPECT_TRUE(summary.missingToken);
    EXPECT_FALSE(summary.wasCancelled);
    EXPECT_EQ(summary.recoveredInProgressImages, 2);
    EXPECT_EQ(summary.recoveredInProgressSeries, 2);
    EXPECT_EQ(summary.selectedCandidates + summary.successfulUploads, 0);
    EXPECT_TRUE(uploader->calls.isEmpty());
    EXPECT_EQ(imagesIn(0), 2);
    const QList<GatewayLogEvent> recovered = eventsOf(GatewayLogAction::uploadStateRecovered);
    ASSERT_EQ(recovered.size(), 1);
    EXPECT_EQ(recovered[0].level, GatewayLogLevel::warning);
    // The recovery warning belongs to the run and carries its id.
    EXPECT_EQ(recovered[0].correlationId, runs[0].first);
    EXPECT_EQ(recovered[0].details->value(QStringLiteral("recovered_images")), QStringLiteral("2"));
}

TEST_F(StoreUploadCoordinatorTest, RequestsFromOtherThreadsAreDecidedOnTheGuiThread)
{
    receive();
    QSignalSpy finished(coordinator.get(), &StoreUploadCoordinator::runFinished);
    // Five requests come from a plain thread. The first starts a run and the other four are
    // requeued, owing one deferred run. That gives six requested events and two finishes.
    std::thread caller([this] {
        for (int i = 0; i < 5; ++i)
            coordinator->requestUpload(QStringLiteral("receive_import_succeeded"));
    });
    caller.join();
    ASSERT_TRUE(eventually([&finished] { return finished.count() >= 2; }, std::chrono::seconds(40)));
    expectNoFurtherRun(2);
    EXPECT_EQ(eventsOf(GatewayLogAction::uploadRunRequested).size(), 6);   // five and the deferred one
    EXPECT_EQ(eventsOf(GatewayLogAction::uploadRunRequeued).size(), 4);
}

TEST_F(StoreUploadCoordinatorTest, ACoordinatorDestroyedDuringARunStopsItWithoutAFinish)
{
    receiveMany(3);
    uploader->holdCalls = true;
    coordinator->requestUpload(QStringLiteral("app_launch"));
    ASSERT_TRUE(eventually([this] { return !uploader->calls.isEmpty(); }));
    coordinator.reset();   // cancels the request it holds
    // Waits for the held call to end so that no upload is still running when the events are
    // checked.
    ASSERT_TRUE(eventually([this] { return uploader->inFlight == 0; }));
    QCoreApplication::processEvents();
    // A destroyed coordinator logs no finish and sends no further file.
    EXPECT_TRUE(eventsOf(GatewayLogAction::uploadRunFinished).isEmpty());
    EXPECT_EQ(uploader->calls.size(), 1) << "nothing more is sent";

    // The file left in progress waits again for the next coordinator's run.
    EXPECT_EQ(imagesIn(3), 1);
    uploader->holdCalls = false;
    // A fresh coordinator's run recovers the one image left in state 3 and then uploads all three.
    coordinator = makeCoordinator();
    const auto runs = runsAfter({QStringLiteral("app_launch")});
    EXPECT_EQ(runs[0].second.recoveredInProgressImages, 1);
    EXPECT_EQ(imagesIn(1), 3);
}

TEST_F(StoreUploadCoordinatorTest, ARunPublishesUploadSpeedAndChangedRecords)
{
    receiveMany(2);
    QList<qint64> sizes;
    for (const PendingImageUpload& waiting : db->fetchPendingUploads(100))
        sizes << QFileInfo(waiting.fileURL).size();
    // uploadThroughput carries the byte count and a positive rate for each successful attempt;
    // recordsChanged fires once for the iteration.
    QSignalSpy throughputs(coordinator.get(), &StoreUploadCoordinator::uploadThroughput);
    QSignalSpy changes(coordinator.get(), &StoreUploadCoordinator::recordsChanged);
    runsAfter({QStringLiteral("app_launch")});
    EXPECT_EQ(changes.count(), 1) << "one iteration recorded outcomes";
    QList<qint64> bytes;
    for (const QList<QVariant>& arguments : throughputs) {
        EXPECT_GT(arguments[1].toDouble(), 0);
        bytes << arguments[0].toLongLong();
    }
    ASSERT_EQ(sizes.size(), 2);
    for (const qint64 size : sizes)
        EXPECT_TRUE(bytes.contains(size)) << "each successful attempt reports the bytes of its file";
}

TEST_F(StoreUploadCoordinatorTest, ARefusedTokenIsNotSentAgainUntilItChangesOrAnHourHasPassed)
{
    receiveMany(3);
    // Every call fails with HTTP 401.
    uploader->reply = [](const StowCall&) -> BrvStowInstanceOutcomes {
        throw BrvHttpClientError(BrvHttpClientError::Kind::unacceptableStatusCode, 401);
    };
    QSignalSpy refused(coordinator.get(), &StoreUploadCoordinator::authenticationRefused);

    // The first refusal ends the run after one call. It leaves all three images in state 0 and
    // emits authenticationRefused once, with no terms check.
    RunSummary summary = runsAfter({QStringLiteral("app_launch")}).first().second;
    EXPECT_EQ(summary.stopReason, StopReason::authenticationRefused);
    EXPECT_EQ(uploader->calls.size(), 1) << "one refusal, not one per file";
    EXPECT_EQ(refused.count(), 1);
    EXPECT_EQ(imagesIn(0), 3);
    EXPECT_EQ(termsChecks, 0) << "a refused token is no question of terms";
    EXPECT_EQ(eventsOf(GatewayLogAction::uploadRunFinished).last().details->value(QStringLiteral("stop_reason")),
              QStringLiteral("authentication_refused"));

    // The minutes add up on the fixture's clock: 0, then 59, then 60 in all. Only at 60 is the
    // token sent again, refused again and the signal emitted a second time. Before that, each run
    // stops with tokenRefused and sends nothing.
    const struct {
        const char* name;
        std::chrono::minutes later;
        bool sends;
    } steps[] = {
        {"at once", std::chrono::minutes(0), false},
        {"59 minutes later", std::chrono::minutes(59), false},
        {"an hour later", std::chrono::minutes(1), true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        now += step.later;
        const qsizetype before = uploader->calls.size();
        summary = runsAfter({QStringLiteral("receive_import_succeeded")}).first().second;
        EXPECT_EQ(uploader->calls.size() - before, step.sends ? 1 : 0);
        EXPECT_EQ(summary.stopReason, step.sends ? StopReason::authenticationRefused : StopReason::tokenRefused);
    }
    EXPECT_EQ(refused.count(), 2);

    // A new token is sent at once, however little time has passed, and with the default reply all
    // three images upload.
    token = QStringLiteral("a-new-token");
    uploader->reply = {};
    summary = runsAfter({QStringLiteral("auth_state_changed")}).first().second;
    EXPECT_FALSE(summary.stopReason.has_value());
    EXPECT_EQ(summary.successfulUploads, 3);
    EXPECT_EQ(imagesIn(1), 3);
}
