// Files the cloud refuses for their content: how long each waits before it is offered again, and
// what ends the wait.
#include "tests/BrivelGateway/LocalStore/DicomDBFixture.h"

#include <chrono>
#include <functional>

using namespace std::chrono_literals;

namespace {

// Adds three helpers to the shared fixture. pendingPaths lists what an upload run would be offered
// now, refuse replays a refusal the way a run records it, and advance moves the fixture's
// clockTime, which these tests treat as the time the delays are measured against.
class DicomDBRefusalDelayTest : public DicomDBFixture {
protected:
    QStringList pendingPaths()
    {
        // The limit of 100 is above anything these tests store. The paths keep the database's
        // order because the tests compare ordered lists.
        QStringList paths;
        for (const PendingImageUpload& upload : db->fetchPendingUploads(100))
            paths << upload.storagePath;
        return paths;
    }
    // Refused as an upload run records it: selected, then refused.
    void refuse(const QString& path)
    {
        // Only a file that is offered now can be refused, because the refusal needs the image IDs
        // that come with its pending entry.
        const QList<PendingImageUpload> pending = db->fetchPendingUploads(100);
        for (const PendingImageUpload& upload : pending) {
            if (upload.storagePath == path) {
                // The images are first marked in progress, as a run does before sending. Each
                // refusal is then expected to change at least one row.
                db->markImagesInProgress(upload.imageObjectIDs);
                EXPECT_GT(db->markUploadRefused(upload.imageObjectIDs, upload.storagePath), 0);
                return;
            }
        }
        // This is reached when the path is not pending, for example while an earlier refusal's
        // delay still runs. The test goes on but is marked failed.
        ADD_FAILURE() << "not offered for upload: " << qPrintable(path);
    }
    // The clock moves in whole seconds. A negative duration would move it back.
    void advance(std::chrono::seconds by) { clockTime = clockTime.addSecs(by.count()); }
};

} // namespace

// The delay for n refusals is 2^(n-1) minutes: 9 refusals give 256 minutes. The tenth would give
// 512 but is held at 360, and so is every larger count, up to a million. Zero refusals mean no
// wait.
TEST_F(DicomDBRefusalDelayTest, TheDelayDoublesFromOneMinuteToSixHours)
{
    const struct {
        qint64 refusals;
        std::chrono::seconds delay;
    } cases[] = {
        {0, 0s},    {1, 1min},   {2, 2min},   {3, 4min},    {4, 8min},    {5, 16min},          {6, 32min},
        {7, 64min}, {8, 128min}, {9, 256min}, {10, 360min}, {11, 360min}, {1'000'000, 360min},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusals);
        EXPECT_EQ(DicomDB::refusalDelay(c.refusals), c.delay);
    }
}

TEST_F(DicomDBRefusalDelayTest, ARefusedFileWaitsOutItsDelayAndStillCountsAsFailed)
{
    // Two frames make two image rows, so the failed count below is 2 and not 1.
    const QString refused = storeFile(QStringLiteral("R"), QStringLiteral("S"), QStringLiteral("T"), 2);
    const QString other = storeFile(QStringLiteral("O"));
    // Taken before the first refusal: refusing must leave the pending counts as they were.
    const DicomDB::Counts pendingBefore = db->pendingCounts();
    // Eleven rounds go past the tenth refusal, where the delay stops growing, so the capped delay
    // is also waited out once.
    for (qint64 refusal = 1; refusal <= 11; ++refusal) {
        SCOPED_TRACE(refusal);
        refuse(refused);
        EXPECT_EQ(db->failedImageCount(), 2) << "both frames";
        EXPECT_EQ(db->pendingCounts(), pendingBefore) << "the dashboard still counts it as waiting";
        // Series syncState 2 is the failed state, the same one that the failed image count
        // reports.
        EXPECT_EQ(scalar("SELECT count(*) FROM Series WHERE syncState = 2"), 1);
        EXPECT_EQ(pendingPaths(), QStringList{other});
        // After the third refusal this moves 4 min − 1 s = 239 s, and the file must still be held
        // back.
        advance(DicomDB::refusalDelay(refusal) - 1s);
        EXPECT_EQ(pendingPaths(), QStringList{other}) << "a second before its time";
        // The last second reaches the delay's end exactly, and that is enough: the refused file is
        // offered again, listed after the other one.
        advance(1s);
        EXPECT_EQ(pendingPaths(), (QStringList{other, refused}));
    }
    EXPECT_EQ(scalar("SELECT max(uploadRefusals) FROM DicomImage"), 11);

    // No image keys, only the path and success. This is expected to clear both the refusal count
    // and the retry time on every row of that file.
    db->markUploadResults({}, refused, true);
    EXPECT_EQ(scalar("SELECT count(*) FROM DicomImage WHERE uploadRefusals > 0 OR retryNotBefore IS NOT NULL"), 0)
        << "a sync ends the count";
}

TEST_F(DicomDBRefusalDelayTest, AFailureThatIsNoRefusalWaitsForNothing)
{
    const QString failing = storeFile(QStringLiteral("F"));
    // This is a failure, not a refusal, so no retry time is set and the next fetch offers the file
    // again.
    db->markUploadResults({}, failing, false);
    EXPECT_EQ(pendingPaths(), QStringList{failing});
}

TEST_F(DicomDBRefusalDelayTest, ReceivingTheFileAgainOrANewSignInEndsTheDelay)
{
    // Each case names an event that follows a held-back refusal, and whether that event makes the
    // file available at once.
    const struct {
        const char* name;
        std::function<void()> then;
        bool offeredAtOnce;
    } cases[] = {
        {"the same account again", [this] { db->useUploadAccount(QStringLiteral("token-one")); }, false},
        {"another account", [this] { db->useUploadAccount(QStringLiteral("token-two")); }, true},
        {"the instance received again", [this] { storeFile(QStringLiteral("R")); }, true},
        {"the database opened again",
         [this] {
             // The old DicomDB is destroyed before a new one opens the same file, so the reopen
             // starts from what was saved.
             db.reset();
             db = openDatabase();
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no studies and no accounts. The refusals below then happen under
        // token-one.
        exec("DELETE FROM Study; DELETE FROM UploadAccount");
        db->useUploadAccount(QStringLiteral("token-one"));
        storeFile(QStringLiteral("R"));
        // Three refusals are each waited out (1, 2 and 4 min). The fourth refusal at the next line
        // leaves the file held for 8 minutes.
        for (int refusal = 0; refusal < 3; ++refusal) {
            refuse(pendingPaths().value(0));
            advance(DicomDB::refusalDelay(refusal + 1));
        }
        refuse(pendingPaths().value(0));
        ASSERT_TRUE(pendingPaths().isEmpty());
        c.then();
        // The same account and a reopened database keep the wait. Another account, or the instance
        // stored again, ends it.
        EXPECT_EQ(pendingPaths().size(), c.offeredAtOnce ? 1 : 0);
        if (c.offeredAtOnce) {
            // If the count had gone on, this would be the fifth refusal with a 16-minute wait.
            // Being offered after one minute shows the count began again at the first refusal.
            refuse(pendingPaths().value(0));
            advance(1min);
            EXPECT_EQ(pendingPaths().size(), 1) << "counted from the first refusal again";
        }
    }
    // After the last case only token-one is on record. The next check looks for the raw token
    // bytes inside salt || digest and expects none.
    EXPECT_EQ(scalar("SELECT count(*) FROM UploadAccount"), 1);
    EXPECT_EQ(scalar("SELECT count(*) FROM UploadAccount WHERE instr(salt || digest, CAST('token-one' AS BLOB)) > 0"), 0)
        << "only a keyed digest of the token is kept";
}

TEST_F(DicomDBRefusalDelayTest, OlderDatabasesGainTheDelayInPlace)
{
    // Each older schema version is rewritten in place to version 6 when the database opens.
    for (int version : {1, 2, 5}) {
        SCOPED_TRACE(version);
        exec("DELETE FROM Study");
        const QString failing = storeFile(QStringLiteral("F"));
        // A plain failure is recorded before the downgrade, so the migration meets a failed image
        // that has no refusal data.
        db->markUploadResults({}, failing, false);
        downgradeTo(version);
        db.reset();
        db = openDatabase();
        EXPECT_EQ(scalar("PRAGMA user_version"), 6);
        // The first delay's end is then found among the refused images alone, at any size of the store.
        EXPECT_EQ(scalar("SELECT count(*) FROM sqlite_master WHERE name = 'ImageByRetryNotBefore'"), 1);
        EXPECT_EQ(pendingPaths(), QStringList{failing}) << "a file that failed before waits for nothing";
        EXPECT_EQ(db->failedImageCount(), 1);
        // Nothing has been refused yet, so no delay is running.
        EXPECT_EQ(db->untilRefusalDelayEnds(), std::nullopt);
        refuse(failing);
        EXPECT_TRUE(pendingPaths().isEmpty());
        // The clock has not moved since the first refusal, so exactly its one-minute delay
        // remains.
        EXPECT_EQ(db->untilRefusalDelayEnds(), std::chrono::milliseconds(1min));
        advance(1min);
        EXPECT_EQ(pendingPaths(), QStringList{failing});
    }
}
