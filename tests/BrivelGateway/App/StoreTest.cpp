#include "BrivelGateway/App/Store.h"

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
#include "tests/support/ExpectThrows.h"
#include "tests/support/RecordingLogger.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>

#include <thread>

namespace {

class StoreTest : public StoreFixture {
protected:
    void listenOn(quint16 port, bool enabled = true) { saveListenerForTests(defaults, port, enabled); }
    int requests()
    {
        QCoreApplication::processEvents();
        return logger.actions().count(QStringLiteral("upload_run_requested"));
    }
    // The text of the startup error the wait ends with; none (and a failure) when it started.
    QString failureOf(double timeout)
    {
        const auto error = expectThrows<Store::StoreStartupError>(store->startListenerAndWait(timeout));
        return error ? QString::fromUtf8(error->what()) : QString();
    }
};

} // namespace

TEST_F(StoreTest, SignInChangesAndAcceptedTermsAskForAnUploadOnlyOnceSetupIsDone)
{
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
        EXPECT_EQ(triggers.count(QString::fromLatin1(change.trigger)), 1) << triggers.join(' ').toStdString();
    }
}

TEST_F(StoreTest, ReceivedImagesWaitingToBeStoredAreNoticedUntilTheyAre)
{
    GatewayPrompts& prompts = *appState.prompts();
    StoreListenerService& listener = store->listenerService();
    ReceivedFileRetry* const waiting = &listener.waitingFiles();
    waiting->fileKept(QStringLiteral("/incoming/a.dcm"), ReceivedFileRetry::Reason::diskFull);
    EXPECT_EQ(prompts.receivedFilesWaitingMessage(),
              QStringLiteral("1 received image could not be stored: the disk is full"));
    waiting->fileStored(QStringLiteral("/incoming/a.dcm"));
    EXPECT_FALSE(prompts.receivedFilesWaitingMessage().has_value());
}

TEST_F(StoreTest, TheListenerReportsABusyPortAtOnce)
{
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
    listenOn(1115, false);
    EXPECT_EQ(failureOf(0.5), QStringLiteral("DIMSE listener did not start within 0 seconds."));
}

TEST_F(StoreTest, WhatTheListenerAndTheUploadsPublishReachesTheState)
{
    StoreListenerService& listener = store->listenerService();
    ListenerActivity& activity = *appState.listener();
    emit listener.associationStarted(QStringLiteral("A"));
    EXPECT_TRUE(activity.isReceivingNow());
    emit listener.associationEnded(QStringLiteral("A"));
    EXPECT_FALSE(activity.isReceivingNow());
    emit listener.associationStarted(QStringLiteral("B"));
    emit listener.allAssociationsEnded();
    EXPECT_FALSE(activity.isReceivingNow());

    const qint64 before = appState.transferChart()->transferReceivedSeries().last();
    emit listener.fileReceived();
    EXPECT_EQ(appState.transferChart()->transferReceivedSeries().last(), before + 1);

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
             std::thread queue([this] { emit store->manualImportService().recordsChanged(); });
             queue.join();
         },
         true},
    };
    qint64 images = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeFile(QStringLiteral("I%1").arg(++images));
        QSignalSpy counted(appState.counters(), &RecordCounters::countsRefreshed);
        QSignalSpy charted(appState.transferChart(), &TransferChart::changed);
        c.publish();
        // A database read that is done before the refresh awaits it completes the refresh at once.
        ASSERT_TRUE(!counted.isEmpty() || counted.wait(5000));
        EXPECT_EQ(appState.counters()->receivedImagesCount(), images);
        if (c.rebuildsChart) {
            EXPECT_TRUE(!charted.isEmpty() || charted.wait(5000));
        }
    }
}
