/*
 * Exercises the cleanup service that turns the retention setting into a cutoff date and hands that
 * date to a prune function. The fixture wires the service to the test's Settings through
 * retentionCutoff. Its prune callback records the cutoff it receives and returns the prepared
 * pruned counts, and its clock is pinned at 31 March 2026, so every cutoff can be predicted. The
 * tests check the cutoff arithmetic, when an event is logged and when recordsChanged fires, and
 * that queued requests run in order. They also check that an overlapping run is refused and that a
 * prune that throws does not leave the service stuck.
 */
#include "BrivelGateway/Retention/GatewayAutoDeleteCleanupService.h"

#include "BrivelGateway/LocalStore/GatewayDatabaseError.h"
#include "BrivelGateway/Settings/Settings.h"
#include "tests/BrivelGateway/LocalStore/DicomDBFixture.h"
#include "tests/support/RecordingLogger.h"

#include <QSignalSpy>

#include <condition_variable>
#include <thread>

namespace {

// Builds a local-time timestamp at 30 minutes past the given hour, 10:30 by default.
QDateTime local(int year, int month, int day, int hour = 10)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 30), Qt::LocalTime);
}

class GatewayAutoDeleteCleanupServiceTest : public DicomDBFixture {
protected:
    RecordingLogger logger;
    Settings settings{defaults};
    // Counts the fake prune hands back. The first run in the counts test shows that its default
    // value reports zero deleted images.
    LocalPruneResult pruned;
    // Set only when the prune callback runs, so an empty value proves that the service stopped
    // before pruning.
    std::optional<QDateTime> prunedBefore;

    // The cutoff is computed from the fixture's settings at call time, so a keep() call takes
    // effect on the next run without rebuilding the service.
    GatewayAutoDeleteCleanupService service{
        logger, [this](const QDateTime& now) { return GatewayAutoDeleteCleanupService::retentionCutoff(settings, now); },
        [this](const QDateTime& cutoff) {
            prunedBefore = cutoff;
            return pruned;
        },
        [] { return local(2026, 3, 31); }};
    // Counts the recordsChanged emissions from the fixture's service.
    QSignalSpy recordsChanged{&service, &GatewayAutoDeleteCleanupService::recordsChanged};

    // Sets the retention mode and its count together. The count may be left absent to test a mode
    // that has no count.
    void keep(GatewayAutoDeleteMode mode, std::optional<qint64> value)
    {
        settings.gatewayAutoDeleteMode = mode;
        settings.gatewayAutoDeleteValue = value;
    }
};

} // namespace

TEST_F(GatewayAutoDeleteCleanupServiceTest, TheCutoffFollowsTheRetentionSetting)
{
    // Each case pins one cutoff rule. 31 March minus 30 days is 1 March. One month back from 31
    // March clamps to the last day of February, which is 28 in 2026 and 29 in 2028. The never mode
    // ignores its value, 3651 days is past the allowed range, and a months mode without a count
    // gives no cutoff.
    const struct {
        const char* name;
        GatewayAutoDeleteMode mode;
        std::optional<qint64> value;
        QDateTime now;
        std::optional<QDateTime> cutoff;
    } cases[] = {
        {"never", GatewayAutoDeleteMode::never, 5, local(2026, 3, 31), std::nullopt},
        {"30 days", GatewayAutoDeleteMode::days, 30, local(2026, 3, 31), local(2026, 3, 1)},
        {"a month from 31 March", GatewayAutoDeleteMode::months, 1, local(2026, 3, 31), local(2026, 2, 28)},
        {"a month from 31 March in a leap year", GatewayAutoDeleteMode::months, 1, local(2028, 3, 31), local(2028, 2, 29)},
        {"days out of range", GatewayAutoDeleteMode::days, 3651, local(2026, 3, 31), std::nullopt},
        {"months without a value", GatewayAutoDeleteMode::months, std::nullopt, local(2026, 3, 31), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        keep(c.mode, c.value);
        // retentionCutoff is static, so it is checked directly without running the service.
        EXPECT_EQ(GatewayAutoDeleteCleanupService::retentionCutoff(settings, c.now), c.cutoff);
    }
}

TEST_F(GatewayAutoDeleteCleanupServiceTest, KeepingFilesForEverDeletesAndLogsNothing)
{
    keep(GatewayAutoDeleteMode::never, std::nullopt);
    // With no cutoff the run returns no result, and the unset prunedBefore shows that pruning was
    // never called.
    EXPECT_EQ(service.runCleanup(QStringLiteral("app_launch"), std::nullopt), std::nullopt);
    EXPECT_FALSE(prunedBefore);
    EXPECT_TRUE(logger.events().isEmpty());
}

TEST_F(GatewayAutoDeleteCleanupServiceTest, OneEventWithTheCountsAndAChangeOfRecordsOnlyWhenSomethingWent)
{
    keep(GatewayAutoDeleteMode::days, 30);
    // The first run prunes with the default counts. It still yields a result and logs an info
    // event, but deletes nothing.
    ASSERT_TRUE(service.runCleanup(QStringLiteral("app_launch"), std::nullopt));
    // The pinned clock, 31 March, minus 30 days.
    EXPECT_EQ(prunedBefore, local(2026, 3, 1));
    // The fields in order are eligible images, deleted images, deleted series, deleted studies,
    // deleted files and failed images, matching the detail keys checked below.
    pruned = LocalPruneResult{4, 3, 1, 1, 2, 1};
    ASSERT_TRUE(service.runCleanup(QStringLiteral("upload_success"), QStringLiteral("RUN-1")));
    // Only the second run deleted something, so the signal fired once across the two runs.
    EXPECT_EQ(recordsChanged.count(), 1);

    const QList<GatewayLogEvent> events = logger.events();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].level, GatewayLogLevel::info);
    EXPECT_EQ(events[0].details->value(QStringLiteral("deleted_images")), QStringLiteral("0"));
    EXPECT_FALSE(events[0].correlationId);
    // One failed image raises the level to warning, while the outcome stays completed.
    EXPECT_EQ(events[1].level, GatewayLogLevel::warning) << "an image could not be deleted";
    EXPECT_EQ(events[1].outcome, GatewayLogOutcome::completed);
    EXPECT_EQ(events[1].correlationId, QStringLiteral("RUN-1"));
    EXPECT_EQ(*events[1].details, (QMap<QString, QString>{{"trigger", "upload_success"},
                                                          {"eligible_images", "4"},
                                                          {"deleted_images", "3"},
                                                          {"deleted_series", "1"},
                                                          {"deleted_studies", "1"},
                                                          {"deleted_files", "2"},
                                                          {"failed_images", "1"}}));
    // Both runs log the same action name whatever their level.
    EXPECT_EQ(logger.actions(), (QStringList{"local_retention_cleanup_completed", "local_retention_cleanup_completed"}));
}

TEST_F(GatewayAutoDeleteCleanupServiceTest, RequestsRunInOrderOnTheQueue)
{
    keep(GatewayAutoDeleteMode::days, 1);
    // requestCleanup returns before the run happens, so the test waits on the logger for all four
    // events.
    service.requestCleanup(QStringLiteral("app_launch"));
    service.requestCleanup(QStringLiteral("upload_success"), QStringLiteral("RUN-7"));
    service.requestCleanup(QStringLiteral("periodic_1h"));
    service.requestCleanup(QStringLiteral("marker"));
    ASSERT_TRUE(logger.waitForEvents(4));
    QStringList triggers;
    QList<std::optional<QString>> correlations;
    for (const GatewayLogEvent& event : logger.events()) {
        triggers << event.details->value(QStringLiteral("trigger"));
        correlations << event.correlationId;
    }
    // Events appear in request order, and a correlation id travels only with the request that
    // supplied one.
    EXPECT_EQ(triggers, (QStringList{"app_launch", "upload_success", "periodic_1h", "marker"}));
    EXPECT_EQ(correlations, (QList<std::optional<QString>>{std::nullopt, QStringLiteral("RUN-7"), std::nullopt, std::nullopt}));
}

TEST_F(GatewayAutoDeleteCleanupServiceTest, ASecondCleanupWhileOneRunsIsRefused)
{
    keep(GatewayAutoDeleteMode::days, 1);
    std::mutex gate;
    std::condition_variable changed;
    bool entered = false;
    bool release = false;
    // A second service whose prune blocks on a condition variable until released, which holds the
    // first run inside the cleanup.
    GatewayAutoDeleteCleanupService slow(
        logger, [this](const QDateTime& now) { return GatewayAutoDeleteCleanupService::retentionCutoff(settings, now); },
        [&](const QDateTime&) {
            std::unique_lock lock(gate);
            entered = true;
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
            return LocalPruneResult{};
        },
        [] { return QDateTime::currentDateTime(); });
    std::thread first([&] { slow.runCleanup(QStringLiteral("first"), std::nullopt); });
    {
        std::unique_lock lock(gate);
        // Waiting for entered means the first run is already pruning before the second call, so
        // the refusal does not depend on timing.
        changed.wait(lock, [&] { return entered; });
    }
    // The overlapping call returns no result at once instead of waiting for the first run.
    EXPECT_EQ(slow.runCleanup(QStringLiteral("second"), std::nullopt), std::nullopt);
    {
        std::lock_guard lock(gate);
        // release is set under the lock so that the waiting predicate cannot miss it.
        release = true;
    }
    changed.notify_all();
    first.join();
    // Once the first run has ended, a new run is accepted again.
    EXPECT_TRUE(slow.runCleanup(QStringLiteral("third"), std::nullopt));
}

TEST_F(GatewayAutoDeleteCleanupServiceTest, RealPruningDeletesWhatWasUploadedBeforeTheCutoff)
{
    keep(GatewayAutoDeleteMode::days, 30);
    // storeFile returns a path relative to root, and the last two checks look that path up on
    // disk.
    const QString old = storeFile(QStringLiteral("OLD"), QStringLiteral("S1"));
    const QString recent = storeFile(QStringLiteral("NEW"), QStringLiteral("S2"));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Marks both images as synced and backdates their upload times to 40 and 20 days ago, one on
    // each side of the 30-day cutoff.
    exec("UPDATE DicomImage SET syncState = 1, uploadDate = " + std::to_string(now - 40 * 86400) + " WHERE sopInstanceUID = 'OLD0'");
    exec("UPDATE DicomImage SET syncState = 1, uploadDate = " + std::to_string(now - 20 * 86400) + " WHERE sopInstanceUID = 'NEW0'");
    // Uses the real database prune and the real clock, so the cutoff lies about 30 days before
    // now.
    GatewayAutoDeleteCleanupService real(
        logger, [this](const QDateTime& at) { return GatewayAutoDeleteCleanupService::retentionCutoff(settings, at); },
        [this](const QDateTime& cutoff) { return db->pruneSyncedImages(cutoff); },
        [] { return QDateTime::currentDateTime(); });
    // Only the 40-day-old image qualifies: one image, one series, one study and one file are
    // deleted, and none fails.
    EXPECT_EQ(real.runCleanup(QStringLiteral("periodic_1h"), std::nullopt), (LocalPruneResult{1, 1, 1, 1, 1, 0}));
    EXPECT_FALSE(QFile::exists(root + QLatin1Char('/') + old));
    EXPECT_TRUE(QFile::exists(root + QLatin1Char('/') + recent));
}

TEST_F(GatewayAutoDeleteCleanupServiceTest, AFailedPruneEndsTheCleanUpWithoutBlockingTheNext)
{
    keep(GatewayAutoDeleteMode::days, 1);
    bool fail = true;
    GatewayAutoDeleteCleanupService failing(
        logger, [this](const QDateTime& now) { return GatewayAutoDeleteCleanupService::retentionCutoff(settings, now); },
        [&fail](const QDateTime&) {
            // Throws a database error for as long as fail is true.
            if (fail)
                throw GatewayDatabaseError(GatewayDatabaseError::Kind::saveFailed, QStringLiteral("disk full"));
            return LocalPruneResult{1, 1, 0, 0, 1, 0};
        },
        [] { return local(2026, 3, 31); });
    // The exception does not escape runCleanup: the run reports no result and nothing is logged.
    EXPECT_FALSE(failing.runCleanup(QStringLiteral("app_launch"), std::nullopt));
    EXPECT_TRUE(logger.events().isEmpty()) << "nothing was deleted";
    fail = false;
    // This run succeeding shows that the running mark was cleared after the throw.
    EXPECT_TRUE(failing.runCleanup(QStringLiteral("periodic_1h"), std::nullopt)) << "not left marked as running";
    EXPECT_EQ(logger.events().size(), 1);
}
