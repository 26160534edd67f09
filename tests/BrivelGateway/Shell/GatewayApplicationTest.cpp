/*
 * Checks GatewayApplication as the owner of the gateway's process-wide objects: while one exists
 * its members answer their types' shared(), a second one is refused, and destroying it unbinds
 * them and stops the listener. Other tests check that signals from the clean-up service and the
 * upload coordinator reach the app state and notifications. They also check that the start-up
 * clean-up removes files an earlier run left only when the database beside them is sound. Each
 * application gets its own folder of the TestHome through options().
 */
#include "BrivelGateway/Shell/GatewayApplication.h"

#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/Receive/StoreListenerService.h"
#include "BrivelGateway/Upload/StoreUploadCoordinator.h"
#include "tests/BrivelGateway/Receive/ListenerSettingsForTests.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/DamagedDatabase.h"
#include "tests/support/DicomFixture.h"
#include "tests/support/Eventually.h"
#include "tests/support/RecordingLogger.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

class GatewayApplicationTest : public ::testing::Test {
protected:
    TestHome home;
    RecordingLogger logger;

    // Every path sits under the given folder, so two applications in one test, or one per round,
    // never share a database or storage. The recording logger is passed in, and network announcing
    // is off.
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
        // Only the NotBoundError of ApplicationMember<T> is turned into null; any other exception
        // leaves the helper and fails the test.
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
    // Null here because options() handed in the recording logger, so the application bound no
    // GatewayLogger of its own.
    EXPECT_EQ(sharedOrNone<GatewayLogger>(), nullptr) << "the test's logger is not the application's own";

    // Destroying the application unbinds every member, so each shared() below must refuse.
    application.reset();
    EXPECT_EQ(sharedOrNone<NotificationCenter>(), nullptr);
    EXPECT_EQ(sharedOrNone<Settings>(), nullptr);
    EXPECT_EQ(sharedOrNone<DicomDB>(), nullptr);
    EXPECT_EQ(sharedOrNone<GatewayAppState>(), nullptr);
    EXPECT_EQ(sharedOrNone<GatewayAutoDeleteCleanupService>(), nullptr);
    EXPECT_EQ(sharedOrNone<Store>(), nullptr);
    // Store::shared() is called directly here to check the text of the refusal, not just that it
    // throws.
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
    // With no logger given, the application makes its own, and that one becomes
    // GatewayLogger::shared().
    own.logger = nullptr;
    GatewayApplication application(own);
    EXPECT_EQ(&application.logger(), &GatewayLogger::shared());
}

TEST_F(GatewayApplicationTest, ASecondApplicationIsRefusedAndTheFirstKeepsItsMembers)
{
    GatewayApplication first(options(QStringLiteral("first")));
    // The refusal comes before the second application opens anything: the first stays bound, and
    // no database file appears in the second folder.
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
    // The signal is emitted from another thread, which is joined at once. The spies' wait() runs
    // the event loop, so a delivery queued to the main thread can still arrive within the five
    // seconds.
    std::thread queue([&application] { emit application.cleanupService().recordsChanged(); });
    queue.join();
    ASSERT_TRUE(counted.wait(5000));
    // The chart may already have changed while the counts were awaited, so a signal caught earlier
    // counts too.
    EXPECT_TRUE(!charted.isEmpty() || charted.wait(5000));
}

TEST_F(GatewayApplicationTest, TheListenerStopsWithTheApplication)
{
    quint16 port = 0;
    {
        // Listening on port 0 lets the system pick a free port. The probe is destroyed at the end
        // of the block, so the port is free again for the listener.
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
    // The application's scope has ended here, so its destructor must have closed the listening
    // socket.
    QTcpServer holder;
    EXPECT_TRUE(holder.listen(QHostAddress::LocalHost, port)) << "the port is free once the application is gone";
}

TEST_F(GatewayApplicationTest, WhatAnEarlierRunLeftBehindGoesAtStartOnlyBesideASoundDatabase)
{
    // Each case damages or removes the database after a first run, then says whether a second
    // application starts and whether the three leftover files are gone.
    const struct {
        const char* name;
        std::function<void(const QString& databasePath)> before;
        bool starts;
        bool removed;
    } cases[] = {
        {"database there and sound", [](const QString&) {}, true, true},
        {"database made anew",
         [](const QString& databasePath) {
             // Removing the database together with its write-ahead log and shared-memory files
             // makes the next start create a fresh, empty one.
             for (const char* suffix : {"", "-wal", "-shm"})
                 QFile::remove(databasePath + QLatin1StringView(suffix));
         },
         true, false},
        {"database damaged",
         [](const QString& databasePath) {
             // Opening with Truncate and closing at the end of the lambda leaves a zero-byte file;
             // this case expects the next start to be refused.
             QFile emptied(databasePath);
             ASSERT_TRUE(emptied.open(QIODevice::WriteOnly | QIODevice::Truncate));
         },
         false, false},
        // Found by the check that runs while the application starts: nothing is removed.
        {"database with damaged pages",
         [](const QString& databasePath) { ASSERT_TRUE(damageDatabasePages(databasePath)); },
         true, false},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // ++round numbers the folders run1 to run4, one per case, so no case sees another's files.
        const GatewayApplication::Options made = options(QStringLiteral("run%1").arg(++round));
        const QString chosen = home.filePath(QStringLiteral("run%1/Import").arg(round));
        {
            // The first run creates the database and records the chosen import folder in settings.
            // It is destroyed before the leftovers are written, since a second application could
            // not be built beside it.
            GatewayApplication first(made);
            first.settings().listenerDestinationFolder = chosen;
        }
        // As a process killed while receiving and importing leaves them.
        const auto leave = [this](const QString& path) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            return home.writeFile(QDir(home.path()).relativeFilePath(path), "bytes");
        };
        const QString own = chosen + QStringLiteral("/.brivelgateway-incoming/");
        // These are three leftovers the clean-up may remove: a stored file the database never
        // recorded, a file in storage's .incoming folder, and a .part file in the import folder's
        // hidden incoming folder.
        const QString unrecorded = leave(made.storageRoot + QStringLiteral("/10000/0.dcm"));
        const QString temporary = leave(made.storageRoot + QStringLiteral("/.incoming/1.dcm"));
        const QString partial = leave(own + QStringLiteral(".0f8fad5b-d9cb-469f-a165-70867728950e.dcm.part"));
        const QString complete = leave(own + QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7.dcm"));
        // The damage is done after the leftovers exist and after the first application is gone, so
        // the second start sees both.
        c.before(made.databasePath);

        std::unique_ptr<GatewayApplication> again;
        try {
            again = std::make_unique<GatewayApplication>(made);
        } catch (const GatewayDatabaseError&) {
            // Refused whole, as it should be: nothing started.
        }
        EXPECT_EQ(again != nullptr, c.starts);
        if (again)
            again->startupCleanupDone().wait();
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
    emit application.store().uploadCoordinator().authenticationRefused();
    EXPECT_TRUE(QTest::qWaitFor([&refreshes] { return refreshes > 0; }, 10000))
        << "the sign-in state is checked without waiting for its next poll";
}

TEST_F(GatewayApplicationTest, ADatabaseFoundDamagedWhileStartingIsReportedAndLeftAsItIs)
{
    // A first run creates the database; its pages are then damaged, and its bytes are kept to
    // compare at the end.
    const GatewayApplication::Options made = options(QStringLiteral("gateway"));
    {
        GatewayApplication first(made);
    }
    ASSERT_TRUE(damageDatabasePages(made.databasePath));
    QFile file(made.databasePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray damaged = file.readAll();
    file.close();

    QString reported;
    {
        // Damaged pages do not stop construction. The report arrives later as a notification, so
        // it is awaited with eventually().
        GatewayApplication again(made);
        QObject context;
        again.notifications().addObserver(NotificationNames::localDatabaseDamaged, &context,
                                          [&reported](const QVariantMap& userInfo) {
                                              reported = userInfo.value(NotificationNames::messageKey).toString();
                                          });
        ASSERT_TRUE(eventually([&reported] { return !reported.isEmpty(); }));
        EXPECT_TRUE(reported.startsWith(QStringLiteral("The local database is damaged."))) << reported.toStdString();
        EXPECT_TRUE(reported.contains(made.databasePath)) << reported.toStdString();
        // Later reads refuse with the damaged kind rather than return data.
        try {
            again.database().totalCounts();
            ADD_FAILURE() << "read a damaged database";
        } catch (const GatewayDatabaseError& error) {
            EXPECT_EQ(error.kind(), GatewayDatabaseError::Kind::damaged);
        }
    }
    // The bytes are compared after the application is gone, so nothing it did while closing may
    // have rewritten the file.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), damaged) << "left as it is";
}

TEST_F(GatewayApplicationTest, ImagesReceivedWhileTheStartsCleanUpRunsAreAllKept)
{
    // The test fails if the clean-up takes a received file for an unrecorded one: the removed
    // count would then exceed 3000, and fewer than 40 files would remain.
    constexpr int leftBehind = 3000;
    constexpr int sent = 40;
    const GatewayApplication::Options made = options(QStringLiteral("gateway"));
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    {
        GatewayApplication first(made);
        saveListenerForTests(first.defaults(), port);
    }
    // Stored files an earlier run did not record, enough to keep the clean-up busy while files arrive.
    for (int index = 0; index < leftBehind; ++index) {
        // (index / 10000 + 1) * 10000 names the folder. With 3000 files every index gives 10000;
        // for example 2999 / 10000 = 0, so 2999.dcm goes to /10000/.
        const QString path = made.storageRoot + QStringLiteral("/%1/%2.dcm").arg((index / 10000 + 1) * 10000).arg(index);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("left behind");
    }
    const QString sendFolder = home.filePath(QStringLiteral("send"));
    QDir().mkpath(sendFolder);
    for (int index = 0; index < sent; ++index)
        DicomFixture::grey16().writeTo(sendFolder + QStringLiteral("/%1.dcm").arg(index));

    // Built after the files are written, so its start-up clean-up finds them.
    GatewayApplication application(made);
    awaitTask(application.store().startListenerAndWait(5));
    ASSERT_TRUE(application.store().listenerService().isListening());
    QProcess storescu;
    // storescu sends with calling title MODALITY to called title GATEWAY; +sd has it scan the
    // whole folder.
    storescu.start(QStringLiteral("storescu"), {QStringLiteral("-aet"), QStringLiteral("MODALITY"), QStringLiteral("-aec"),
                                                QStringLiteral("GATEWAY"), QStringLiteral("+sd"), QStringLiteral("127.0.0.1"),
                                                QString::number(port), sendFolder});
    ASSERT_TRUE(storescu.waitForFinished(120000));
    ASSERT_EQ(storescu.exitCode(), 0) << storescu.readAllStandardError().toStdString();
    // Waiting for the imports and then for the clean-up result makes the counts below final.
    application.store().listenerService().waitForImports();
    const StartupCleanup::Result removed = application.startupCleanupDone().get();

    EXPECT_EQ(removed.unreferencedFiles, leftBehind);
    EXPECT_EQ(application.database().totalCounts().images, sent);
    // After recordedPath converts it, every stored file must match a pathString in DicomImage, so
    // no received file is stored unrecorded.
    const QStringList stored = application.storageArea().storagePlaces();
    EXPECT_EQ(stored.size(), sent) << "every received file is stored, and nothing else is left";
    QSet<QString> recorded;
    application.database().perform([&recorded](SQLite::Database& database) {
        SQLite::Statement paths(database, "SELECT pathString FROM DicomImage");
        while (paths.executeStep())
            recorded.insert(QString::fromStdString(paths.getColumn(0).getString()));
    });
    for (const QString& file : stored)
        EXPECT_TRUE(recorded.contains(application.storageArea().recordedPath(file))) << file.toStdString();
}
