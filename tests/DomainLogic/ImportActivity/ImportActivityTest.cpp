/*
 * Tests an import activity: status and fail-reason changes announce willChange at once, while
 * queued actions stamp lastStatusUpdate and tell the owning publisher. Other tests cover the JSON
 * form, speed and time-left strings, and work done from other threads, including deleting the
 * activity from inside its own announcement. The fixture fixes the clock to a time the test moves,
 * so every stamp and rate follows from advance() and from direct assignment to now. Queued actions
 * run only when runQueuedActions delivers posted events, so each test can look at the state before
 * and after them.
 */
#include "DomainLogic/ImportActivity/ImportActivity.h"

#include "KorUtils/KorUtilsError.h"
#include "tests/support/EveryCaseRoundTrips.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QSignalSpy>
#include <QThread>

#include <QTimeZone>

#include <gtest/gtest.h>

#include <thread>

namespace {

// An activity on a clock the test moves.
class ImportActivityTest : public ::testing::Test {
protected:
    QDateTime now = QDateTime(QDate(2026, 1, 2), QTime(10, 0), QTimeZone::utc());
    // The clock reads now through this on every call, so changing now moves the activity's time.
    ImportActivity::Clock clock = [this] { return now; };
    WillChangePublisher owner;
    // Counts how often the owner publisher announces a change.
    QSignalSpy ownerChanges{&owner, &WillChangePublisher::willChange};

    std::unique_ptr<ImportActivity> tracked(ImportActivity::Source source = ImportActivity::Source::files)
    {
        return std::make_unique<ImportActivity>(source, &owner, false, clock);
    }
    // Delivers the events posted for this thread, the activity's queued actions among them.
    static void runQueuedActions() { QCoreApplication::sendPostedEvents(); }
    // Fractional seconds become milliseconds, e.g. 3.5 gives 3500 ms.
    void advance(double seconds) { now = now.addMSecs(static_cast<qint64>(seconds * 1000)); }
};

} // namespace

TEST_F(ImportActivityTest, ARealStatusChangeStampsTheTimeLaterAndTellsTheOwnerOnce)
{
    const auto activity = std::make_unique<ImportActivity>(ImportActivity::Source::files, &owner, true, clock);
    QSignalSpy changes(activity.get(), &ImportActivity::willChange);
    // The first real change is announced at once, and its stamp is left to a queued action.
    activity->setStatus(ImportActivity::Status::pending);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(activity->lastStatusUpdate(), std::nullopt);   // stamped by the queued action
    // The stamp takes the clock when the action runs, and now does not move before then, so this
    // is the expected value.
    const QDateTime stamped = now;
    runQueuedActions();
    EXPECT_EQ(activity->lastStatusUpdate(), stamped);
    EXPECT_EQ(ownerChanges.count(), 1);

    advance(5);
    activity->setStatus(ImportActivity::Status::pending);   // the same status: announced, nothing queued
    runQueuedActions();
    // Three announcements: the first setStatus, the stamp action and the repeated setStatus.
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(activity->lastStatusUpdate(), stamped);
    EXPECT_EQ(ownerChanges.count(), 1);

    // Setting no fail reason when there is none is no change; of the two identical failures only
    // the first tells the owner, and fail reasons never move the stamp.
    activity->setFailReason(std::nullopt);
    activity->setFailReason(ImportActivity::FailReason::failed);
    activity->setFailReason(ImportActivity::FailReason::failed);
    runQueuedActions();
    EXPECT_EQ(ownerChanges.count(), 2);
    EXPECT_EQ(activity->lastStatusUpdate(), stamped);
}

TEST_F(ImportActivityTest, ActivitiesAreEqualByIdDateAndSource)
{
    const auto a = std::make_unique<ImportActivity>(ImportActivity::Source::wado, nullptr, true, clock);
    // Two activities made alike differ, because each gets an id of its own.
    EXPECT_FALSE(*a == *std::make_unique<ImportActivity>(ImportActivity::Source::wado, nullptr, true, clock));
    const QUuid id = a->id();
    EXPECT_EQ(a->id(), id);
    // Reading a's JSON keeps its id, date and source; the later status and URL changes leave
    // equality and hash untouched.
    const std::unique_ptr<ImportActivity> b = ImportActivity::fromJson(a->toJson(), clock);
    b->setStatus(ImportActivity::Status::completed);
    b->setUrls({QUrl(QStringLiteral("file:///x"))});
    EXPECT_TRUE(*a == *b);
    EXPECT_EQ(qHash(*a), qHash(*b));
    // The placeholder is one shared instance with a stable id.
    EXPECT_EQ(&ImportActivity::placeholder(), &ImportActivity::placeholder());
    EXPECT_EQ(ImportActivity::placeholder().source(), ImportActivity::Source::cget);
    EXPECT_EQ(ImportActivity::placeholder().id(), ImportActivity::placeholder().id());   // stable
}

TEST_F(ImportActivityTest, SourcesTitlesAndKeys)
{
    using Source = ImportActivity::Source;
    // Raw values match case-sensitively, as the next lookups show.
    const std::optional<Source> stow = Source::fromRawValue(QStringLiteral("brivelStow"));
    ASSERT_TRUE(stow.has_value());
    EXPECT_EQ(stow->notificationGroupKey(), QStringLiteral("cloudSync"));
    EXPECT_EQ(stow->description(), QStringLiteral("Brivel Cloud (STOW)"));
    EXPECT_EQ(stow->imageName(), QStringLiteral("brivelCloud.fill"));
    EXPECT_EQ(Source::fromRawValue(QStringLiteral("BrivelStow")), std::nullopt);
    EXPECT_EQ(Source(Source::archive).notificationTitle(), QStringLiteral("File Export"));
    EXPECT_EQ(Source(Source::splitMultiframe).notificationGroupKey(), QStringLiteral("splitMultiframe"));
    // Every source has a non-empty title and image name, and a description free of those two
    // names.
    for (const Source& source : Source::allCases()) {
        SCOPED_TRACE(source.rawValue().toStdString());
        EXPECT_FALSE(source.description().contains(QStringLiteral("iCloud")));
        EXPECT_FALSE(source.description().contains(QStringLiteral("AirDrop")));
        EXPECT_FALSE(source.notificationTitle().isEmpty());
        EXPECT_FALSE(source.imageName().isEmpty());
    }
    expectEveryCaseRoundTrips<Source>();
    expectEveryCaseRoundTrips<ImportActivity::FailReason>();
    expectEveryCaseRoundTrips<ImportActivity::Status>();
    // Exactly these three sources, in this order, are exportable.
    EXPECT_EQ(Source::exportable(), (QList<Source>{Source::exportZip, Source::exportCmove, Source::brivelStow}));
}

TEST_F(ImportActivityTest, TheJsonFormRoundTripsAndRefusesUnknownCases)
{
    const auto activity = tracked(ImportActivity::Source::archive);
    QJsonObject json = activity->toJson();
    // An unset info and status date are written as JSON null, while an unset fail reason is left
    // out.
    EXPECT_TRUE(json.value(QStringLiteral("info")).isNull());
    EXPECT_TRUE(json.value(QStringLiteral("lastStatusUpdate")).isNull());
    EXPECT_FALSE(json.contains(QStringLiteral("failReason")));
    // The id is written in upper case without braces.
    EXPECT_EQ(json.value(QStringLiteral("id")).toString(), activity->id().toString(QUuid::WithoutBraces).toUpper());
    const std::unique_ptr<ImportActivity> read = ImportActivity::fromJson(json, clock);
    EXPECT_TRUE(*read == *activity);
    EXPECT_EQ(read->failReason(), std::nullopt);
    EXPECT_EQ(read->speedString(), std::nullopt);

    activity->setInfo(ImportActivity::Info{QStringLiteral("Doe^John"), {}, QStringLiteral("1.2.3"), QStringList{"CT"}, {}});
    activity->setUrls({QUrl::fromLocalFile(QStringLiteral("/in/a b.zip"))});
    activity->setFailReason(ImportActivity::FailReason::canceled);
    activity->setErrors({ImportActivityError::make({}, QStringLiteral("zip"), {}, {}, DicomFileValidationCode::truncated, now)});
    const QDateTime stored = now.addSecs(-60);
    activity->setLastStatusUpdate(stored);
    json = activity->toJson();
    // Reading a status from JSON sets it like setStatus, so a stamp is queued that replaces the
    // stored date: now-60s until the action runs, then now.
    json.insert(QStringLiteral("status"), QStringLiteral("completed"));
    const std::unique_ptr<ImportActivity> full = ImportActivity::fromJson(json, clock);
    EXPECT_EQ(full->info(), activity->info());
    EXPECT_EQ(full->urls(), activity->urls());
    EXPECT_EQ(full->errors(), activity->errors());
    EXPECT_EQ(full->failReason(), ImportActivity::FailReason::canceled);
    EXPECT_EQ(full->lastStatusUpdate(), stored);   // until the queued status action runs
    runQueuedActions();
    EXPECT_EQ(full->lastStatusUpdate(), now);

    // Each case changes one key of the full JSON; an Undefined value means the key is removed.
    const struct { const char* name; const char* key; QJsonValue value; } broken[] = {
        {"unknown source", "source", QStringLiteral("dropbox")},
        {"unknown status", "status", QStringLiteral("Pending")},
        {"bad id", "id", QStringLiteral("not a uuid")},
        {"missing info", "info", QJsonValue::Undefined},
        {"bad error entry", "errors", QJsonArray{QJsonObject{{QStringLiteral("reason"), QStringLiteral("x")}}}},
    };
    for (const auto& c : broken) {
        SCOPED_TRACE(c.name);
        QJsonObject changed = json;
        if (c.value.isUndefined())
            changed.remove(QString::fromLatin1(c.key));
        else
            changed.insert(QString::fromLatin1(c.key), c.value);
        // Read with the default clock, as only decoding is checked.
        EXPECT_THROW(ImportActivity::fromJson(changed), JsonDecodingError);
    }
}

TEST_F(ImportActivityTest, SpeedComesFromTheBytesOfTheLastThreeSeconds)
{
    // Samples are (seconds from start, completed bytes). The cases fit a rate over the samples at
    // most 3 s older than the last: 1048576 B in 2 s is 524288 B/s, shown as "  512 KB/s"; a full
    // MiB a second switches to MB with one decimal, right-aligned to five characters. With 3.5 s
    // the sample at 0 is dropped: (3072-1024)/1.5 s is about 1365 B/s, still "    1 KB/s".
    const struct { const char* name; QList<std::pair<double, qint64>> samples; std::optional<QString> speed; } cases[] = {
        {"half a megabyte a second", {{0, 0}, {2, 1048576}}, QStringLiteral("  512 KB/s")},
        {"exactly a megabyte a second", {{0, 0}, {1, 1048576}}, QStringLiteral("  1.0 MB/s")},
        {"just below", {{0, 0}, {1, 1048575}}, QStringLiteral(" 1024 KB/s")},
        {"one sample", {{0, 5000}}, std::nullopt},
        {"the counter dropped", {{0, 5000}, {1, 4000}}, std::nullopt},
        {"a sample exactly three seconds old stays", {{0, 0}, {2, 500}, {3, 3072}}, QStringLiteral("    1 KB/s")},
        {"an older one is dropped", {{0, 0}, {2, 1024}, {3.5, 3072}}, QStringLiteral("    1 KB/s")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QDateTime start = now;
        // A fresh activity per case, made at the case's start time.
        const auto activity = tracked();
        for (const auto& [at, bytes] : c.samples) {
            now = start.addMSecs(static_cast<qint64>(at * 1000));
            activity->byteProgress().setCompletedUnitCount(bytes);
        }
        EXPECT_EQ(activity->speedString(), c.speed);
        // Resets the clock so that every case starts at the same time.
        now = start;
    }
}

TEST_F(ImportActivityTest, RemainingTimeComesFromTheFileCounter)
{
    // The cases fit elapsed / done × (total − done): 10 s for one file with two left gives 20 s, "
    // 00:20"; 100 s per file with 99 left gives 9900 s, "02:45:00". Under an hour the form is
    // mm:ss with a leading space. No estimate before the first file or once done reaches the
    // total, and the remaining count stops at 0.
    const struct { const char* name; qint64 done; qint64 total; double elapsed; std::optional<QString> eta; qint64 remaining; }
        cases[] = {
            {"short form", 1, 3, 10, QStringLiteral(" 00:20 left"), 2},
            {"long form", 1, 100, 100, QStringLiteral("02:45:00 left"), 99},
            {"clock set back", 1, 3, -10, QStringLiteral(" 00:01 left"), 2},
            {"a hundred hours and more", 1, 2, 360000, QStringLiteral("100:00:00 left"), 1},
            {"nothing done yet", 0, 3, 10, std::nullopt, 3},
            {"all done", 3, 3, 10, std::nullopt, 0},
            {"more done than there are", 4, 3, 10, std::nullopt, 0},
            {"an estimate past any count", 1, std::numeric_limits<qint64>::max(), 1e12, std::nullopt,
             std::numeric_limits<qint64>::max() - 1},
        };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QDateTime start = now;
        const auto activity = tracked();
        activity->progress()->setTotalUnitCount(c.total);
        activity->progress()->setCompletedUnitCount(c.done);
        advance(c.elapsed);
        EXPECT_EQ(activity->etaString(), c.eta);
        EXPECT_EQ(activity->remainingFileCount(), c.remaining);
        now = start;
    }
}

TEST_F(ImportActivityTest, FileProgressAnnouncesOnTheGuiThreadAndBytesMayComeFromAnyThread)
{
    const auto activity = tracked();
    QSignalSpy changes(activity.get(), &ImportActivity::willChange);
    runQueuedActions();   // the display timer's first firing
    const int before = changes.count();
    // The worker moves both counters while this thread keeps reading the speed.
    std::thread worker([&] {
        activity->progress()->setTotalUnitCount(10);
        activity->progress()->setCompletedUnitCount(1);
        for (int i = 1; i <= 1000; ++i)
            activity->byteProgress().setCompletedUnitCount(i);
    });
    for (int i = 0; i < 1000; ++i)
        (void)activity->speedString();
    worker.join();
    EXPECT_EQ(changes.count(), before);   // nothing announced on the worker
    runQueuedActions();
    // The two file-progress changes made on the worker are announced only now, on this thread; the
    // thousand byte updates add no announcement.
    EXPECT_EQ(changes.count(), before + 2);
}

TEST_F(ImportActivityTest, AnActivityMadeOnAWorkerUpdatesTellsItsOwnerAndRefreshesOnTheGuiThread)
{
    // Made and changed on a worker, so its queued actions must still reach the GUI thread.
    std::unique_ptr<ImportActivity> activity;
    std::thread worker([&] {
        activity = tracked();
        activity->setStatus(ImportActivity::Status::downloading);
        activity->setFailReason(ImportActivity::FailReason::downloadFailed);
    });
    worker.join();
    QSignalSpy changes(activity.get(), &ImportActivity::willChange);
    QList<QThread*> announcedOn;
    QObject::connect(activity.get(), &ImportActivity::willChange, &owner,
                     [&announcedOn] { announcedOn << QThread::currentThread(); }, Qt::DirectConnection);
    const QDateTime stamped = now;
    runQueuedActions();
    EXPECT_EQ(activity->lastStatusUpdate(), stamped);
    EXPECT_EQ(ownerChanges.count(), 2);
    EXPECT_EQ(changes.count(), 2);   // the stamp and the display timer's first firing
    EXPECT_TRUE(changes.wait(ImportActivity::displayIntervalMilliseconds * 2));   // the timer keeps firing
    // Every announcement, the timer's included, was made on the GUI thread.
    EXPECT_EQ(announcedOn, QList<QThread*>(changes.count(), QCoreApplication::instance()->thread()));

    activity->setStatus(ImportActivity::Status::completed);
    std::thread([&] { activity.reset(); }).join();   // its timer goes on the GUI thread, its action with it
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    runQueuedActions();
    // The completed status set just before the reset never reaches the owner.
    EXPECT_EQ(ownerChanges.count(), 2);
}

TEST_F(ImportActivityTest, TheOwnerMayLetGoOfAnActivityWhenToldOfItsChange)
{
    std::unique_ptr<ImportActivity> activity = tracked();
    // The owner deletes the activity from inside its own announcement, so what runs after it must
    // not touch the activity.
    QObject::connect(&owner, &WillChangePublisher::willChange, &owner, [&activity] { activity.reset(); });
    activity->setStatus(ImportActivity::Status::completed);
    runQueuedActions();
    EXPECT_EQ(activity, nullptr);
    // The owner was told once and the deletion left nothing behind to crash.
    EXPECT_EQ(ownerChanges.count(), 1);
}

TEST_F(ImportActivityTest, AnObserverMayDeleteTheActivityWhenItAnnouncesItsCompletion)
{
    // Which announcement carries the completed status to the observer that deletes the activity.
    enum class Announcer { statusStamp, firstDisplayRefresh, displayTimer };
    // ownerTold is how many owner announcements each case expects from the count taken at its
    // start.
    const struct { const char* name; bool madeOnWorker; Announcer announcer; int ownerTold; } cases[] = {
        {"the status stamp, made on the GUI thread", false, Announcer::statusStamp, 1},
        {"the status stamp, made on a worker", true, Announcer::statusStamp, 1},
        {"the first display refresh, made on the GUI thread", false, Announcer::firstDisplayRefresh, 0},
        {"the first display refresh, made on a worker", true, Announcer::firstDisplayRefresh, 0},
        {"the display timer, made on the GUI thread", false, Announcer::displayTimer, 1},
        {"the display timer, made on a worker", true, Announcer::displayTimer, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int ownerToldBefore = ownerChanges.count();
        ImportActivity* activity = nullptr;
        // Made with new so that the observer can delete it.
        const auto make = [&] { activity = new ImportActivity(ImportActivity::Source::files, &owner, false, clock); };
        if (c.madeOnWorker)
            std::thread(make).join();
        else
            make();
        QSignalSpy destroyed(activity, &QObject::destroyed);
        const auto deleteWhenCompleted = [&] {
            QObject::connect(activity, &ImportActivity::willChange, &owner, [&activity] {
                if (activity->status() == ImportActivity::Status::completed) {
                    delete activity;
                    activity = nullptr;
                }
            }, Qt::DirectConnection);
        };
        // Except in the first-display-refresh case, pending events run first, so the first refresh
        // is used up before the change; in that case it stays queued and carries the completion.
        if (c.announcer != Announcer::firstDisplayRefresh)
            runQueuedActions();
        // In the display-timer case the observer connects only after the stamp has run, so only a
        // later timer firing can find the status completed.
        if (c.announcer != Announcer::displayTimer)
            deleteWhenCompleted();
        activity->setStatus(ImportActivity::Status::completed);   // announced before it is stored
        // setStatus announces before storing, so the observer still saw the old status and has not
        // deleted the activity.
        ASSERT_NE(activity, nullptr);
        if (c.announcer == Announcer::displayTimer) {
            runQueuedActions();
            deleteWhenCompleted();
        }
        ASSERT_TRUE(destroyed.wait(ImportActivity::displayIntervalMilliseconds * 3));   // the event loop returns
        EXPECT_EQ(activity, nullptr);
        runQueuedActions();   // what was queued for the activity finds it gone
        // In the first-display-refresh case the stamp queued for the activity finds it gone, so
        // the owner is not told.
        EXPECT_EQ(ownerChanges.count() - ownerToldBefore, c.ownerTold);
    }
}
