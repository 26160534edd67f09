/*
 * Tests GatewayApplication as a whole. Each test builds it from Options that point into a
 * temporary home, with the test's logger and no network announcement. The tests cover: T::shared()
 * resolving to the live application's members and refusing once it is gone; a second application
 * being refused; the cleanup service and upload coordinator driving state refreshes and sign-in
 * checks; the listener stopping on destruction; and start-up removal of leftover incoming files,
 * which happens only beside a sound existing database.
 */
#include "BrivelGateway/App/GatewayApplication.h"

#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/Receive/StoreListenerService.h"
#include "BrivelGateway/Upload/StoreUploadCoordinator.h"
#include "tests/BrivelGateway/Receive/ListenerSettingsForTests.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/RecordingLogger.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

class GatewayApplicationTest : public ::testing::Test {
protected:
    TestHome home;
    RecordingLogger logger;

    // Each folder gets its own defaults, database and storage root, so two applications in one
    // test share no files.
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
    // A logger passed through Options is not bound as the shared GatewayLogger.
    EXPECT_EQ(sharedOrNone<GatewayLogger>(), nullptr) << "the test's logger is not the application's own";

    // Destroying the application unbinds every member, and Store::shared() then throws a
    // GatewayError that explains why.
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
    // Without a logger in Options, the application's logger is the shared GatewayLogger.
    own.logger = nullptr;
    GatewayApplication application(own);
    EXPECT_EQ(&application.logger(), &GatewayLogger::shared());
}

TEST_F(GatewayApplicationTest, ASecondApplicationIsRefusedAndTheFirstKeepsItsMembers)
{
    GatewayApplication first(options(QStringLiteral("first")));
    // The second application is refused while the first exists; the first keeps its bindings, and
    // the second never creates its database file.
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
    // The signal is emitted on another thread that is joined at once, so the refresh has to reach
    // the state from that thread; wait() runs the event loop until it lands.
    std::thread queue([&application] { emit application.cleanupService().recordsChanged(); });
    queue.join();
    ASSERT_TRUE(counted.wait(5000));
    EXPECT_TRUE(!charted.isEmpty() || charted.wait(5000));
}

TEST_F(GatewayApplicationTest, TheListenerStopsWithTheApplication)
{
    quint16 port = 0;
    {
        // Binds port 0 to learn a free port, then frees it when the block ends, so the listener
        // can take it.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    {
        GatewayApplication application(options(QStringLiteral("gateway")));
        saveListenerForTests(application.defaults(), port);
        awaitTask(application.store().startListenerAndWait(0.3));
        QTcpServer holder;
        // Failing to bind the same port shows that the listener holds it; after the application is
        // destroyed, binding must succeed.
        ASSERT_FALSE(holder.listen(QHostAddress::LocalHost, port)) << "the listener holds the port";
    }
    QTcpServer holder;
    EXPECT_TRUE(holder.listen(QHostAddress::LocalHost, port)) << "the port is free once the application is gone";
}

TEST_F(GatewayApplicationTest, WhatAnEarlierRunLeftBehindGoesAtStartOnlyBesideASoundDatabase)
{
    const struct {
        const char* name;
        std::function<void(const QString& databasePath)> before;
        bool starts;
        bool removed;
    } cases[] = {
        {"database there and sound", [](const QString&) {}, true, true},
        {"database made anew",
         [](const QString& databasePath) {
             // Removes the database and its -wal and -shm files, so the next start makes a new
             // database and removes nothing.
             for (const char* suffix : {"", "-wal", "-shm"})
                 QFile::remove(databasePath + QLatin1StringView(suffix));
         },
         true, false},
        {"database damaged",
         [](const QString& databasePath) {
             // An empty database file must make construction throw GatewayDatabaseError, so
             // nothing starts and no files are removed.
             QFile emptied(databasePath);
             ASSERT_TRUE(emptied.open(QIODevice::WriteOnly | QIODevice::Truncate));
         },
         false, false},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GatewayApplication::Options made = options(QStringLiteral("run%1").arg(++round));
        const QString chosen = home.filePath(QStringLiteral("run%1/Import").arg(round));
        {
            // A first run saves the chosen destination folder and is destroyed before the leftover
            // files are planted.
            GatewayApplication first(made);
            first.settings().listenerDestinationFolder = chosen;
        }
        // As a process killed while receiving and importing leaves them.
        const auto leave = [this](const QString& path) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            return home.writeFile(QDir(home.path()).relativeFilePath(path), "bytes");
        };
        const QString own = chosen + QStringLiteral("/.brivelgateway-incoming/");
        const QString unrecorded = leave(made.storageRoot + QStringLiteral("/10000/0.dcm"));
        const QString temporary = leave(made.storageRoot + QStringLiteral("/.incoming/1.dcm"));
        // A partial file in the destination's incoming folder goes together with unrecorded and
        // temporary files in the storage root.
        const QString partial = leave(own + QStringLiteral(".0f8fad5b-d9cb-469f-a165-70867728950e.dcm.part"));
        const QString complete = leave(own + QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7.dcm"));
        c.before(made.databasePath);

        std::unique_ptr<GatewayApplication> again;
        try {
            again = std::make_unique<GatewayApplication>(made);
        } catch (const GatewayDatabaseError&) {
            // Refused whole, as it should be: nothing started.
        }
        EXPECT_EQ(again != nullptr, c.starts);
        // The three leftovers are removed only in the case of the sound database; the complete
        // file stays in every case.
        for (const QString& file : {unrecorded, temporary, partial})
            EXPECT_EQ(QFileInfo::exists(file), !c.removed) << file.toStdString();
        EXPECT_TRUE(QFileInfo::exists(complete)) << "a complete received file waits for its import";
    }
}

TEST_F(GatewayApplicationTest, AStoredTokenTheCloudRefusedIsCheckedAtOnce)
{
    GatewayApplication application(options(QStringLiteral("gateway")));
    int refreshes = 0;
    QObject context;
    application.notifications().addObserver(NotificationNames::authStateChanged, &context,
                                            [&refreshes](const QVariantMap&) { ++refreshes; });
    // A refused token must post authStateChanged soon after; the wait allows up to 10 seconds.
    emit application.store().uploadCoordinator().authenticationRefused();
    EXPECT_TRUE(QTest::qWaitFor([&refreshes] { return refreshes > 0; }, 10000))
        << "the sign-in state is checked without waiting for its next poll";
}
