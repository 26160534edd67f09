#include "BrivelGateway/App/GatewayApplication.h"

#include "BrivelGateway/Receive/StoreListenerService.h"
#include "tests/BrivelGateway/Receive/ListenerSettingsForTests.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/RecordingLogger.h"
#include "tests/support/TestHome.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <thread>

namespace {

class GatewayApplicationTest : public ::testing::Test {
protected:
    TestHome home;
    RecordingLogger logger;

    GatewayApplication::Options options(const QString& folder)
    {
        GatewayApplication::Options made;
        made.defaultsPath = home.filePath(folder + QStringLiteral("/defaults.json"));
        made.databasePath = home.filePath(folder + QStringLiteral("/data/BrivelGateway.sqlite"));
        made.storageRoot = home.filePath(folder + QStringLiteral("/Orlun Data"));
        made.logger = &logger;
        made.announceOnNetwork = false;
        return made;
    }
    // What T::shared() returns; none when it refuses.
    template <typename T>
    static const T* sharedOrNone()
    {
        try {
            return &T::shared();
        } catch (const typename ApplicationMember<T>::NotBoundError&) {
            return nullptr;
        }
    }
};

} // namespace

TEST_F(GatewayApplicationTest, SharedIsTheApplicationsMemberWhileItExists)
{
    auto application = std::make_unique<GatewayApplication>(options(QStringLiteral("gateway")));
    EXPECT_EQ(sharedOrNone<NotificationCenter>(), &application->notifications());
    EXPECT_EQ(sharedOrNone<Settings>(), &application->settings());
    EXPECT_EQ(sharedOrNone<DicomDB>(), &application->database());
    EXPECT_EQ(sharedOrNone<GatewayAppState>(), &application->appState());
    EXPECT_EQ(sharedOrNone<GatewayAutoDeleteCleanupService>(), &application->cleanupService());
    EXPECT_EQ(sharedOrNone<Store>(), &application->store());
    EXPECT_EQ(sharedOrNone<GatewayLogger>(), nullptr) << "the test's logger is not the application's own";

    application.reset();
    EXPECT_EQ(sharedOrNone<NotificationCenter>(), nullptr);
    EXPECT_EQ(sharedOrNone<Settings>(), nullptr);
    EXPECT_EQ(sharedOrNone<DicomDB>(), nullptr);
    EXPECT_EQ(sharedOrNone<GatewayAppState>(), nullptr);
    EXPECT_EQ(sharedOrNone<GatewayAutoDeleteCleanupService>(), nullptr);
    EXPECT_EQ(sharedOrNone<Store>(), nullptr);
    try {
        Store::shared();
        ADD_FAILURE() << "no application, yet a store";
    } catch (const GatewayError& error) {
        EXPECT_STREQ(error.what(), "Store::shared() needs the application object, and none exists.");
    }
}

TEST_F(GatewayApplicationTest, AnApplicationWithoutATestLoggerWritesItsOwnLog)
{
    GatewayApplication::Options own = options(QStringLiteral("gateway"));
    own.logger = nullptr;
    GatewayApplication application(own);
    EXPECT_EQ(&application.logger(), &GatewayLogger::shared());
}

TEST_F(GatewayApplicationTest, ASecondApplicationIsRefusedAndTheFirstKeepsItsMembers)
{
    GatewayApplication first(options(QStringLiteral("first")));
    EXPECT_THROW(GatewayApplication(options(QStringLiteral("second"))),
                 ApplicationMember<GatewayApplication>::AlreadyBoundError);
    EXPECT_EQ(sharedOrNone<DicomDB>(), &first.database());
    EXPECT_EQ(sharedOrNone<Store>(), &first.store());
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("second/data/BrivelGateway.sqlite"))))
        << "the second one opened nothing";
}

TEST_F(GatewayApplicationTest, ARetentionCleanUpThatChangedRecordsRefreshesTheState)
{
    GatewayApplication application(options(QStringLiteral("gateway")));
    QSignalSpy counted(application.appState().counters(), &RecordCounters::countsRefreshed);
    QSignalSpy charted(application.appState().transferChart(), &TransferChart::changed);
    std::thread queue([&application] { emit application.cleanupService().recordsChanged(); });
    queue.join();
    ASSERT_TRUE(counted.wait(5000));
    EXPECT_TRUE(!charted.isEmpty() || charted.wait(5000));
}

TEST_F(GatewayApplicationTest, TheListenerStopsWithTheApplication)
{
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    {
        GatewayApplication application(options(QStringLiteral("gateway")));
        saveListenerForTests(application.defaults(), port);
        awaitTask(application.store().startListenerAndWait(0.3));
        QTcpServer holder;
        ASSERT_FALSE(holder.listen(QHostAddress::LocalHost, port)) << "the listener holds the port";
    }
    QTcpServer holder;
    EXPECT_TRUE(holder.listen(QHostAddress::LocalHost, port)) << "the port is free once the application is gone";
}
