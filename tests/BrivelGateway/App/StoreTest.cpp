/*
 * Tests the Store, which joins the DIMSE listener, the upload coordinator and the manual import to
 * the GatewayAppState. It covers which notifications request upload runs, and how a listener start
 * is reported as a failure or a success within its timeout. It covers how listener and upload
 * signals reach the activity, chart, speed and counters. StoreWithoutSessionBusTest sets up an
 * environment where every keyring read fails. It counts those reads by the "Keyring read failed"
 * lines in captured standard output, and checks that a failed read is not repeated until time
 * passes or a write happens.
 */
#include "BrivelGateway/App/Store.h"

#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/Common/BrvKeychain.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelGateway/App/GatewayAppState.h"
#include "BrivelGateway/LocalStore/DBService.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/Settings/Settings.h"
#include "BrivelGateway/Retention/GatewayAutoDeleteCleanupServicing.h"
#include "BrivelGateway/Receive/StoreListenerService.h"
#include "BrivelGateway/Import/StoreManualImportService.h"
#include "tests/BrivelGateway/App/StoreFixture.h"
#include "tests/BrivelGateway/Receive/ListenerSettingsForTests.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/DicomFixture.h"
#include "tests/support/Eventually.h"
#include "tests/support/ExpectThrows.h"
#include "tests/support/RecordingLogger.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>

#include <thread>

namespace {

class StoreTest : public StoreFixture {
protected:
    // These settings must be saved before startListenerAndWait reads them. Port 0 lets the system
    // choose a free port, which boundPort then reports.
    void listenOn(quint16 port, bool enabled = true) { saveListenerForTests(defaults, port, enabled); }
    // processEvents lets queued notifications and requests run first, so the count includes
    // requests made just before the call.
    int requests()
    {
        QCoreApplication::processEvents();
        return logger.actions().count(QStringLiteral("upload_run_requested"));
    }
    // The text of the startup error the wait ends with; none (and a failure) when it started.
    QString failureOf(double timeout)
    {
        // expectThrows records a test failure when nothing is thrown, and that case returns an
        // empty string.
        const auto error = expectThrows<Store::StoreStartupError>(store->startListenerAndWait(timeout));
        return error ? QString::fromUtf8(error->what()) : QString();
    }
};

// A desktop session without a session bus: its address unset, an X display named, and on PATH a
// dbus-launch that counts its starts and fails, as GLib's autolaunch meets a machine without one.
// The uploads read the token stored in the keyring. The environment comes back after the test, and
// the keyring wrapper forgets what it learnt.
class StoreWithoutSessionBusTest : public StoreTest {
protected:
    // Set in the constructor so that it is in place before StoreFixture::SetUp copies uploadToken
    // into the upload collaborators.
    StoreWithoutSessionBusTest() { uploadToken = {}; }

    void SetUp() override
    {
        // An unset variable is saved as nullopt, so TearDown unsets it again instead of setting it
        // to an empty value.
        for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "PATH"})
            m_saved.insert(name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DISPLAY", ":47");
        QDir().mkpath(home.filePath(QStringLiteral("bin")));
        // The script adds one line per start and exits 1. launches() counts those lines.
        const QString launcher = home.writeFile(QStringLiteral("bin/dbus-launch"),
                                                "#!/bin/sh\necho started >> '" + QFile::encodeName(launchesFile) + "'\nexit 1\n");
        QFile::setPermissions(launcher, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // The script's folder comes first on PATH, so its dbus-launch is found before any other.
        // When PATH was unset, /usr/bin:/bin follows it.
        qputenv("PATH", QFile::encodeName(QFileInfo(launcher).absolutePath()) + ':' + m_saved.value("PATH").value_or("/usr/bin:/bin"));
        BrvKeychain::shared().clearCache();
        // The keyring's memory of a failed read lasts a while: the test's own clock stands still.
        BrvKeychain::shared().setClock([this] { return keyringNow; });
        StoreTest::SetUp();
    }
    void TearDown() override
    {
        store.reset();
        for (auto saved = m_saved.constBegin(); saved != m_saved.constEnd(); ++saved) {
            if (saved.value())
                qputenv(saved.key().constData(), *saved.value());
            else
                qunsetenv(saved.key().constData());
        }
        // The default clock and an empty cache stop the failed-read memory of this test from
        // reaching the next one.
        BrvKeychain::shared().setClock({});
        BrvKeychain::shared().clearCache();
    }
    qsizetype launches() const
    {
        QFile file(launchesFile);
        // No file means the launcher never ran, so the count is 0.
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
    }
    // Every upload asked for has started and finished, and none is under way.
    bool uploadsSettled()
    {
        // The count is settled when each requested run was started or requeued, each started run
        // finished, and no run is still in progress. For example, 5 requested, 4 started, 1
        // requeued and 4 finished, with none running, is settled.
        const QStringList actions = logger.actions();
        const qsizetype started = actions.count(QStringLiteral("upload_run_started"));
        return actions.count(QStringLiteral("upload_run_requested"))
                   == started + actions.count(QStringLiteral("upload_run_requeued"))
               && actions.count(QStringLiteral("upload_run_finished")) == started
               && !store->uploadCoordinator().isRunInProgress();
    }

    const QString launchesFile = home.filePath(QStringLiteral("dbus-launch-starts"));
    std::chrono::steady_clock::time_point keyringNow = std::chrono::steady_clock::now();

private:
    QMap<QByteArray, std::optional<QByteArray>> m_saved;
};

} // namespace

// Sends 200 images over DICOM while nobody is signed in, so many upload runs each need the token.
// Only one keyring read may fail while receiving, and at most one bus launch may happen. The
// refused sign-out write then allows exactly one more failed read.
TEST_F(StoreWithoutSessionBusTest, ASignedOutGatewayAsksAKeyringItCannotReachOnceUntilTheSignInStateChanges)
{
    constexpr int fileCount = 200;
    QStringList files;
    QDir().mkpath(home.filePath(QStringLiteral("modality")));
    DicomFixture fixture;
    for (int index = 0; index < fileCount; ++index) {
        // Cleared before each write, since the database must end up with fileCount images.
        fixture.sopInstanceUid.clear();
        files << home.filePath(QStringLiteral("modality/image%1.dcm").arg(index));
        fixture.writeTo(files.last());
    }
    listenOn(0);
    awaitTask(store->startListenerAndWait(5.0));
    // Standard output is captured only while the gateway works: it is where a test's failures go too.
    auto output = std::make_optional<CapturedOutput>();
    QProcess storescu;
    storescu.setProcessChannelMode(QProcess::MergedChannels);
    // storescu sends every file from the calling title MODALITY to the called title GATEWAY on the
    // loopback port the listener bound.
    storescu.start(QStringLiteral("storescu"), QStringList{QStringLiteral("-aet"), QStringLiteral("MODALITY"), QStringLiteral("-aec"),
                                                           QStringLiteral("GATEWAY"), QStringLiteral("127.0.0.1"),
                                                           QString::number(store->listenerService().boundPort())}
                                                   + files);
    // The results are only stored here and checked after the output capture ends, so failure
    // messages are not captured.
    const bool sent = eventually([&] { return storescu.state() == QProcess::NotRunning; }, std::chrono::minutes(2));
    const bool settled = eventually([&] { return db->totalCounts().images == fileCount && uploadsSettled(); }, std::chrono::minutes(1));
    // Taken before the sign-out, so the later checks separate reads made while receiving from
    // those made after the state change.
    const qsizetype runs = logger.actions().count(QStringLiteral("upload_run_finished"));
    const qsizetype launchesWhileReceiving = launches();

    // A sign-out stores none (here it cannot): the next run asks the keyring again, once.
    bool signOutRefused = false;
    try {
        NetworkSettings::setToken(std::nullopt);
    } catch (const BrvKeychainError&) {
        signOutRefused = true;
    }
    const qsizetype failedReadsWhileReceiving = output->lines().filter(QStringLiteral("Keyring read failed")).size();
    // There are two requests, but the check below allows only one more failed read. The keyring is
    // asked again once after the change and not once per run.
    store->uploadCoordinator().requestUpload(QStringLiteral("auth_state_changed"));
    store->uploadCoordinator().requestUpload(QStringLiteral("receive_import_succeeded"));
    const bool ranAgain = eventually(
        [&] { return uploadsSettled() && logger.actions().count(QStringLiteral("upload_run_finished")) > runs + 1; },
        std::chrono::minutes(1));
    const qsizetype failedReads = output->lines().filter(QStringLiteral("Keyring read failed")).size();
    output.reset();

    ASSERT_TRUE(sent);
    ASSERT_EQ(storescu.exitCode(), 0) << storescu.readAll().toStdString();
    ASSERT_TRUE(settled);
    EXPECT_GT(runs, 1) << "received files ask for runs";
    // Every run finished without a token, so none of them uploaded.
    for (const GatewayLogEvent& event : logger.eventsOf(GatewayLogAction::uploadRunFinished))
        EXPECT_EQ(event.details->value(QStringLiteral("missing_token")), QStringLiteral("true"));
    EXPECT_EQ(failedReadsWhileReceiving, 1) << runs << " runs";
    EXPECT_LE(launchesWhileReceiving, 1) << "a bus is looked for once, not per read";
    EXPECT_TRUE(signOutRefused);
    ASSERT_TRUE(ranAgain);
    EXPECT_EQ(failedReads, 2);
    store->listenerService().stopListening();
}

TEST_F(StoreTest, SignInChangesAndAcceptedTermsAskForAnUploadOnlyOnceSetupIsDone)
{
    // Only a completed setup at version 1 asks for a run. A setup not yet done, or done at version
    // 0, asks for none.
    const struct {
        const char* name;
        bool completed;
        qint64 version;
        int expected;
    } cases[] = {{"setup not done", false, 1, 0}, {"done with version 0", true, 0, 0}, {"done with version 1", true, 1, 1}};
    const struct {
        const QString& notification;
        const char* trigger;
    } changes[] = {{NotificationNames::authStateChanged, "auth_state_changed"},
                   {NotificationNames::brivelCloudTermsAccepted, "terms_accepted"}};
    for (const auto& change : changes) {
        // before is read again after each case, so each case counts only the requests its own
        // notification made.
        int before = requests();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(change.trigger) + ", " + c.name);
            settings.gatewaySetupCompleted = c.completed;
            settings.gatewaySetupVersion = c.version;
            notifications.post(change.notification);
            EXPECT_EQ(requests() - before, c.expected);
            before = requests();
        }
        QStringList triggers;
        for (const GatewayLogEvent& event : logger.eventsOf(GatewayLogAction::uploadRunRequested))
            triggers << event.details->value(QStringLiteral("trigger"));
        // Across the three cases, each trigger is logged once, from the "done with version 1"
        // case.
        EXPECT_EQ(triggers.count(QString::fromLatin1(change.trigger)), 1) << triggers.join(' ').toStdString();
    }
}

TEST_F(StoreTest, ReceivedImagesWaitingToBeStoredAreNoticedUntilTheyAre)
{
    GatewayPrompts& prompts = *appState.prompts();
    StoreListenerService& listener = store->listenerService();
    ReceivedFileRetry* const waiting = &listener.waitingFiles();
    // One file kept for a full disk makes the prompt's message. Storing that file removes the
    // message.
    waiting->fileKept(QStringLiteral("/incoming/a.dcm"), ReceivedFileRetry::Reason::diskFull);
    EXPECT_EQ(prompts.receivedFilesWaitingMessage(),
              QStringLiteral("1 received image could not be stored: the disk is full"));
    waiting->fileStored(QStringLiteral("/incoming/a.dcm"));
    EXPECT_FALSE(prompts.receivedFilesWaitingMessage().has_value());
}

TEST_F(StoreTest, TheListenerReportsABusyPortAtOnce)
{
    // holder takes a loopback port first. The failure must come well inside the 2-second timeout,
    // which shows the busy port is reported without waiting the timeout out.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    listenOn(holder.serverPort());
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(failureOf(2.0),
              QStringLiteral("Failed to start DIMSE listener on port %1. Another app may already be using this port.")
                  .arg(holder.serverPort()));
    EXPECT_LT(clock.elapsed(), 1500);
}

TEST_F(StoreTest, AListenerThatComesUpIsReportedAtOnce)
{
    listenOn(0);
    QElapsedTimer clock;
    clock.start();
    awaitTask(store->startListenerAndWait(2.0));   // a startup error fails the test
    EXPECT_LT(clock.elapsed(), 1500);
    EXPECT_TRUE(store->listenerService().isListening());
    EXPECT_NE(store->listenerService().boundPort(), 0);
    EXPECT_TRUE(appState.listener()->isDimseListening());
    store->listenerService().stopListening();
}

TEST_F(StoreTest, AListenerThatDoesNotComeUpTimesOut)
{
    // The listener is disabled, so it never comes up. The 0.5-second timeout is shown as 0, so the
    // message gives whole seconds only.
    listenOn(1115, false);
    EXPECT_EQ(failureOf(0.5), QStringLiteral("DIMSE listener did not start within 0 seconds."));
}

TEST_F(StoreTest, WhatTheListenerAndTheUploadsPublishReachesTheState)
{
    StoreListenerService& listener = store->listenerService();
    ListenerActivity& activity = *appState.listener();
    // allAssociationsEnded ends reception even though B never sent its own associationEnded.
    emit listener.associationStarted(QStringLiteral("A"));
    EXPECT_TRUE(activity.isReceivingNow());
    emit listener.associationEnded(QStringLiteral("A"));
    EXPECT_FALSE(activity.isReceivingNow());
    emit listener.associationStarted(QStringLiteral("B"));
    emit listener.allAssociationsEnded();
    EXPECT_FALSE(activity.isReceivingNow());

    // One fileReceived adds one to the last, current bucket of the received series.
    const qint64 before = appState.transferChart()->transferReceivedSeries().last();
    emit listener.fileReceived();
    EXPECT_EQ(appState.transferChart()->transferReceivedSeries().last(), before + 1);

    // 10,000,000 bytes in 2.0 seconds is 5,000,000 bytes per second. That is 40,000,000 bits per
    // second, which is 40 Mbps.
    emit store->uploadCoordinator().uploadThroughput(10'000'000, 2.0);
    EXPECT_DOUBLE_EQ(appState.uploadSpeed()->uploadSpeedMbps(), 40.0);
}

TEST_F(StoreTest, ChangedRecordsRefreshTheCountersAndTheChart)
{
    awaitTask(appState.counters()->refreshCounts());   // the one started with the state
    const struct {
        const char* name;
        std::function<void()> publish;
        bool rebuildsChart;
    } cases[] = {
        {"a file received", [this] { emit store->listenerService().recordsChanged(); }, false},
        {"uploads recorded", [this] { emit store->uploadCoordinator().recordsChanged(); }, true},
        {"an import, from its queue",
         [this] {
             // Emitted from another thread, as the import's queue does. The refresh must still
             // happen, so Qt's automatic connection queues it to the receiver's thread.
             std::thread queue([this] { emit store->manualImportService().recordsChanged(); });
             queue.join();
         },
         true},
    };
    qint64 images = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case stores one more image, so the expected count is 1, 2 and then 3.
        storeFile(QStringLiteral("I%1").arg(++images));
        QSignalSpy counted(appState.counters(), &RecordCounters::countsRefreshed);
        QSignalSpy charted(appState.transferChart(), &TransferChart::changed);
        c.publish();
        // A database read that is done before the refresh awaits it completes the refresh at once.
        ASSERT_TRUE(!counted.isEmpty() || counted.wait(5000));
        EXPECT_EQ(appState.counters()->receivedImagesCount(), images);
        if (c.rebuildsChart) {
            // A received file is not checked here, since its case sets rebuildsChart to false.
            EXPECT_TRUE(!charted.isEmpty() || charted.wait(5000));
        }
    }
}

// The failed read is remembered for at least 59 seconds and less than 61 seconds of the test's
// clock. A write makes the next read ask at once, even though the keyring refuses that write.
TEST_F(StoreWithoutSessionBusTest, AKeyringThatCannotBeReachedIsAskedAgainAfterAWhileOrAWrite)
{
    auto& now = keyringNow;
    const struct {
        const char* name;
        std::function<void()> before;
        qsizetype failedReads;
    } steps[] = {
        {"the first read asks", [] {}, 1},
        {"soon after, it is not asked", [&now] { now += std::chrono::seconds(59); }, 1},
        {"a while later it is asked again", [&now] { now += std::chrono::seconds(2); }, 2},
        {"after a write, at once", [] { NetworkSettings::setToken(QStringLiteral("t")); }, 3},
    };
    // Standard output is captured only while the keyring is read: it is where a test's failures go too.
    QList<qsizetype> failedReads;
    bool readNone = true;
    bool writeRefused = false;
    {
        CapturedOutput output;
        for (const auto& step : steps) {
            try {
                step.before();
            } catch (const BrvKeychainError&) {
                writeRefused = true;
            }
            // Two reads per step, while each step's expected count rises by one at most, show that
            // the second read in a step never asks the keyring again.
            readNone = readNone && !NetworkSettings::token() && !NetworkSettings::token();
            failedReads << output.lines().filter(QStringLiteral("Keyring read failed")).size();
        }
    }
    EXPECT_TRUE(readNone);
    EXPECT_TRUE(writeRefused);
    for (qsizetype index = 0; index < failedReads.size(); ++index)
        EXPECT_EQ(failedReads[index], steps[index].failedReads) << steps[index].name;

}
