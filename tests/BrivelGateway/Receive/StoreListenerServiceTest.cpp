/*
 * Runs the receive service end to end against a real database, on a loopback port the system
 * picks. Files arrive through the storescu tool or a raw association peer, and the tests check
 * what the service stores, logs, notifies and leaves on disk. Each test starts from a service that
 * SetUp builds but does not start. Tests that need slow, gated or disk-full imports build their
 * own through makeService. Notifications are captured into posted and lastError, log events into
 * the recording logger, and upload requests into a list guarded by uploadLock.
 */
#include "BrivelGateway/Receive/StoreListenerService.h"

#include "BrivelGateway/LocalStore/DBService.h"
#include "BrivelGateway/Receive/ListenerPortRights.h"
#include "BrivelGateway/Log/GatewayLogger.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/Settings/Settings.h"
#include "BrivelGateway/Log/StoreLogEmitter.h"
#include "KorDCMNetwork/DCMNetServiceDelegate.h"
#include "tests/BrivelGateway/LocalStore/DicomDBFixture.h"
#include "tests/BrivelGateway/Receive/ListenerSettingsForTests.h"
#include "tests/KorDCMNetwork/RawStorePeer.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/DicomFixture.h"
#include "tests/support/Eventually.h"
#include "tests/support/ManualTimers.h"
#include "tests/support/RecordingLogger.h"
#include "tests/support/WithoutLowPortRight.h"

#include <QCoreApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QUuid>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

// Returns the permission bits of path, setuid, setgid and sticky included. A failed stat is
// reported as a test failure and yields 0.
mode_t modeOf(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status.st_mode & 07777;
}

// Imports through the real service a second late, as a slow disk would, and tells when one began:
// an import that is still under way when the test acts.
class SlowImports final : public DBServiceProtocol {
public:
    // Only a reference to the real service is kept, so that service must outlive this wrapper.
    explicit SlowImports(DBServiceProtocol& imports) : m_imports(imports) {}
    ImportedFileRecord importFile(const NativePath& path, SourceUse use) override
    {
        {
            std::unique_lock lock(m_mutex);
            ++m_entered;
            m_changed.notify_all();
            // The predicate never holds, so every import waits the full second, spurious wakeups
            // included. The notify before it lets awaitEntered see the new count, since the wait
            // releases the lock.
            m_changed.wait_for(lock, std::chrono::seconds(1), [] { return false; });
        }
        return m_imports.importFile(path, use);
    }
    QString keepFailedFile(const QString& path) override { return m_imports.keepFailedFile(path); }
    // True once count imports have begun, false after ten seconds without them.
    bool awaitEntered(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_entered >= count; });
    }

private:
    DBServiceProtocol& m_imports;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_entered = 0;
};

// Holds every import until opened, and counts the imports of each file: files that wait in the
// import pool while the test acts.
class GatedImports final : public DBServiceProtocol {
public:
    explicit GatedImports(DBServiceProtocol& imports) : m_imports(imports) {}
    ImportedFileRecord importFile(const NativePath& path, SourceUse use) override
    {
        {
            std::unique_lock lock(m_mutex);
            // Counted before the gate, so a file queued twice shows two calls even while the gate
            // is still closed.
            ++m_calls[path.toString()];
            // Every import thread blocks here until open(). Nothing closes the gate again, so all
            // later imports pass at once.
            m_changed.wait(lock, [this] { return m_open; });
        }
        return m_imports.importFile(path, use);
    }
    QString keepFailedFile(const QString& path) override { return m_imports.keepFailedFile(path); }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // Returns a copy taken under the lock, so the test can read it while imports still run.
    QMap<QString, int> calls()
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    DBServiceProtocol& m_imports;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    QMap<QString, int> m_calls;
};

// Builds on DicomDBFixture, which supplies the db, home, root, defaults, notifications and exec
// used below.
class StoreListenerServiceTest : public DicomDBFixture {
protected:
    RecordingLogger logger;
    StoreLogEmitter emitter{logger};
    Settings settings{defaults};
    DBService dbService{*db};
    QStringList uploadRequests;
    std::mutex uploadLock;
    QStringList posted;
    QVariantMap lastError;
    QObject context;
    // The folder chosen as the listener's destination, under the test's home; SetUp writes it into
    // the settings.
    QString incoming = home.filePath(QStringLiteral("Import"));
    // The listener's own folder inside the chosen one.
    QString own = incoming + QStringLiteral("/.brivelgateway-incoming");
    quint16 port = 0;   // the system picks the listener's; known once it runs
    // Declared before service, and members are destroyed in reverse order, so service is destroyed
    // first.
    GatedImports gated{dbService};   // outlives the services that use it
    ManualTimers timers;   // the waits before files that could not be stored are tried again
    std::unique_ptr<StoreListenerService> service;

    void SetUp() override
    {
        // Only state-change and error notifications are recorded. posted keeps their order, and
        // lastError keeps the info of the latest error.
        for (const QString& name : {NotificationNames::storeListenerStateChanged, NotificationNames::storeListenerError}) {
            notifications.addObserver(name, &context, [this, name](const QVariantMap& info) {
                posted << name;
                if (name == NotificationNames::storeListenerError)
                    lastError = info;
            });
        }
        settings.listenerDestinationFolder = incoming;
        // Port 0 lets the system pick the port; started() reads back the one actually bound.
        configure(true, port);
        service = makeService(nullptr);
    }
    void TearDown() override
    {
        // Opened first because destroying a service waits for its imports under way. Imports held
        // at a closed gate would otherwise never let it finish.
        gated.open();
        if (service)
            service->stopListening();
    }
    std::unique_ptr<StoreListenerService> makeService(DCMNetServiceDelegate* announcer, DBServiceProtocol* imports = nullptr)
    {
        // When imports is given it replaces the fixture's database service. The timer factory ties
        // the service's retry waits to the fixture's manual clock.
        auto made = std::make_unique<StoreListenerService>(
            imports ? *imports : dbService, emitter,
            [this](const QString& reason) {
                std::lock_guard lock(uploadLock);
                uploadRequests << reason;
            },
            notifications, settings, announcer, timers.factory());
        // Bound to loopback only, so no test listens on the machine's network.
        made->setBindAddress(QStringLiteral("127.0.0.1"));
        return made;
    }
    void configure(bool enabled, quint16 listenPort) { saveListenerForTests(defaults, listenPort, enabled); }
    // Whether the last start succeeded; a start is over once startListening() has returned.
    bool started()
    {
        // Stored so that send() and later port checks use the bound port; after a failed start
        // this reads 0.
        port = service->boundPort();
        // Both conditions are needed: listening alone does not show that the start was logged as a
        // success.
        return service->isListening() && logger.actions().contains(QStringLiteral("listener_start_succeeded"));
    }
    int send(const QStringList& files, const QString& calledTitle = QStringLiteral("GATEWAY"))
    {
        QProcess storescu;
        // Calls with the title MODALITY to calledTitle at the bound port, sending every file in
        // one run.
        storescu.start(QStringLiteral("storescu"), QStringList{QStringLiteral("-aet"), QStringLiteral("MODALITY"), QStringLiteral("-aec"),
                                                               calledTitle, QStringLiteral("127.0.0.1"), QString::number(port)}
                                                       + files);
        // -1 marks a run that did not finish within a minute; otherwise the tool's exit code is
        // returned, which tests expect to be 0.
        if (!storescu.waitForFinished(60000))
            return -1;
        return storescu.exitCode();
    }
    // A file a listener run left in its own folder under a name of its own; returns its path.
    QString leftover(const QByteArray& content = {})
    {
        // A fresh UUID file name directly in the listener's own folder, so the next start takes
        // the file for one of its own.
        const QString path = own + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".dcm");
        EXPECT_TRUE(QDir().mkpath(own));
        // Empty content writes a valid DICOM image. Any other content is written as raw bytes
        // through home.writeFile, which takes a path relative to home.
        if (content.isEmpty())
            DicomFixture::grey16().writeTo(path);
        else
            home.writeFile(QDir(home.path()).relativeFilePath(path), content);
        return path;
    }
    QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    QStringList eventsOf(const QString& file)
    {
        QStringList actions;
        // Events are matched by the hash the logger gives this file. The result lists every
        // action:outcome pair for the file in log order.
        const std::optional<QString> hash = GatewayLogger::fileHash(file);
        for (const GatewayLogEvent& event : logger.events()) {
            if (event.fileHash == hash)
                actions << event.action.rawValue() + QLatin1Char(':') + event.outcome.rawValue();
        }
        return actions;
    }
};

} // namespace

TEST_F(StoreListenerServiceTest, ADisabledListenerIsNotStarted)
{
    // The service already exists, so saving the setting now shows that the start reads it when
    // called.
    configure(false, port);
    service->startListening();
    EXPECT_FALSE(service->isListening());
    EXPECT_TRUE(posted.isEmpty());
    const QList<GatewayLogEvent> events = logger.events();
    // Exactly two events, the second being the skip with its reason, and no notification for a
    // start that never happened.
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[1].outcome, GatewayLogOutcome::skipped);
    EXPECT_EQ(events[1].details->value(QStringLiteral("reason")), QStringLiteral("listener_disabled"));
}

TEST_F(StoreListenerServiceTest, ReceivedFilesAreStoredRecordedAndQueuedForUpload)
{
    QSignalSpy associationsStarted(service.get(), &StoreListenerService::associationStarted);
    QSignalSpy associationsEnded(service.get(), &StoreListenerService::associationEnded);
    QSignalSpy filesReceived(service.get(), &StoreListenerService::fileReceived);
    QSignalSpy recordsChanged(service.get(), &StoreListenerService::recordsChanged);
    QSignalSpy allEnded(service.get(), &StoreListenerService::allAssociationsEnded);
    service->startListening();
    ASSERT_TRUE(started());
    // A second start while listening is logged as already_listening and posts no second state
    // change.
    service->startListening();
    EXPECT_EQ(logger.events().last().details->value(QStringLiteral("reason")), QStringLiteral("already_listening"));
    EXPECT_EQ(posted, QStringList{NotificationNames::storeListenerStateChanged});

    QStringList files;
    for (int i = 0; i < 3; ++i) {
        files << home.filePath(QStringLiteral("send%1.dcm").arg(i));
        DicomFixture::grey16().writeTo(files.last());
    }
    // All three files travel over one association in a single storescu run.
    ASSERT_EQ(send(files), 0);
    // Imports run off the test's thread, so the count is polled. waitForImports then lets each
    // import end before the checks on deletions and uploads.
    ASSERT_TRUE(eventually([this] { return db->totalCounts().images == 3; }));
    service->waitForImports();
    EXPECT_EQ(uploadRequests, (QStringList{"receive_import_succeeded", "receive_import_succeeded", "receive_import_succeeded"}));
    EXPECT_TRUE(filesIn(own).isEmpty()) << "incoming copies are removed once stored";

    // Each file's events, in order, all with the association's hash.
    QMap<QString, QStringList> perFile;
    for (const GatewayLogEvent& event : logger.events()) {
        // Only events tied to one file are grouped, and each of them must also carry an
        // association hash.
        if (!event.fileHash)
            continue;
        EXPECT_TRUE(event.assocHash.has_value()) << event.action.rawValue().toStdString();
        perFile[*event.fileHash] << event.action.rawValue() + QLatin1Char(':') + event.outcome.rawValue();
    }
    ASSERT_EQ(perFile.size(), 3);
    for (const QStringList& sequence : perFile) {
        EXPECT_EQ(sequence, (QStringList{"file_received_callback:started", "import_attempted:started",
                                         "import_succeeded:succeeded", "incoming_file_deleted:succeeded"}));
    }
    EXPECT_TRUE(logger.actions().contains(QStringLiteral("association_started")));
    EXPECT_TRUE(logger.actions().contains(QStringLiteral("association_completed")));
    EXPECT_EQ(logger.actions().count(QStringLiteral("incoming_file_deleted")), 3);

    // What the dashboard follows, on this thread: one association, three files, three changes to the store.
    ASSERT_TRUE(eventually([&] { return associationsEnded.size() == 1 && recordsChanged.size() == 3; }));
    ASSERT_EQ(associationsStarted.size(), 1);
    // The end signal's first argument matches the start signal's, pairing the two.
    EXPECT_EQ(associationsEnded.first().first(), associationsStarted.first().first());
    EXPECT_EQ(filesReceived.size(), 3);
    EXPECT_TRUE(allEnded.isEmpty());
    service->stopListening();
    EXPECT_EQ(allEnded.size(), 1);
}

TEST_F(StoreListenerServiceTest, DestroyingTheServiceWaitsForTheImportsUnderWay)
{
    SlowImports slow(dbService);
    service = makeService(nullptr, &slow);
    service->startListening();
    ASSERT_TRUE(started());
    const QString file = home.filePath(QStringLiteral("send.dcm"));
    DicomFixture::grey16().writeTo(file);
    ASSERT_EQ(send({file}), 0);
    // The import has begun and, held for a second by SlowImports, is still under way when the
    // service is destroyed.
    ASSERT_TRUE(slow.awaitEntered(1));

    service.reset();   // its owner destroys the log and the database service right after it
    // The stored image and the logged deletion of the incoming copy show that destruction waited
    // for the import to end.
    EXPECT_EQ(db->totalCounts().images, 1);
    EXPECT_TRUE(logger.actions().contains(QStringLiteral("incoming_file_deleted")));
    QTcpServer again;
    // The port being free again shows that destruction also stopped the listener.
    EXPECT_TRUE(again.listen(QHostAddress::LocalHost, port)) << "the listener was stopped too";
}

TEST_F(StoreListenerServiceTest, OnlyTheListenersOwnFilesInTheChosenFolderAreImported)
{
    // The user's files in the folder they chose; one of them is DICOM, but not the listener's.
    const QMap<QString, QByteArray> usersFiles = {
        {QStringLiteral("notes.txt"), "buy milk"},
        {QStringLiteral("tax-return.xlsx"), "PK spreadsheet"},
        {QStringLiteral("thesis.pdf"), "%PDF-1.7 chapter one"},
        {QStringLiteral("old/letter.txt"), "dear"},
    };
    ASSERT_TRUE(QDir().mkpath(incoming + QStringLiteral("/old")));
    for (auto file = usersFiles.begin(); file != usersFiles.end(); ++file)
        home.writeFile(QStringLiteral("Import/") + file.key(), file.value());
    // A DICOM file with an ordinary name in the chosen folder; it is not the listener's and must
    // be left untouched.
    DicomFixture::grey16().writeTo(incoming + QStringLiteral("/scan.dcm"));
    QFile scan(incoming + QStringLiteral("/scan.dcm"));
    ASSERT_TRUE(scan.open(QIODevice::ReadOnly));
    const QByteArray scanBytes = scan.readAll();
    // Received by an earlier version, which wrote straight into the chosen folder, and acknowledged.
    const QString earlier = incoming + QStringLiteral("/0f8fad5b-d9cb-469f-a165-70867728950e.dcm");
    // A UUID-named .dcm directly in the chosen folder, which the service imports and removes like
    // one of its own.
    DicomFixture::grey16().writeTo(earlier);

    service->startListening();
    ASSERT_TRUE(started());
    const QString sent = home.filePath(QStringLiteral("send.dcm"));
    DicomFixture::grey16().writeTo(sent);
    ASSERT_EQ(send({sent}), 0);
    ASSERT_TRUE(eventually([this] { return db->totalCounts().images == 2; }));
    service->waitForImports();

    for (auto file = usersFiles.begin(); file != usersFiles.end(); ++file) {
        SCOPED_TRACE(file.key().toStdString());
        QFile kept(incoming + QLatin1Char('/') + file.key());
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), file.value());
    }
    QFile scanAfter(incoming + QStringLiteral("/scan.dcm"));
    ASSERT_TRUE(scanAfter.open(QIODevice::ReadOnly));
    EXPECT_EQ(scanAfter.readAll(), scanBytes);
    EXPECT_EQ(db->totalCounts().images, 2) << "the received file and the earlier version's, not the user's scan";
    EXPECT_EQ(eventsOf(earlier), (QStringList{"file_received_callback:started", "import_attempted:started",
                                              "import_succeeded:succeeded", "incoming_file_deleted:succeeded"}));
    EXPECT_FALSE(QFileInfo::exists(earlier));
    // The listener's own folder is created with access for its owner only.
    EXPECT_EQ(modeOf(own), mode_t(0700));
    EXPECT_TRUE(filesIn(own).isEmpty());
    // Exactly two import attempts, so none of the user's files was even tried.
    EXPECT_EQ(logger.actions().count(QStringLiteral("import_attempted")), 2);
}

TEST_F(StoreListenerServiceTest, AFileRefusedForWhatItIsIsKeptAmongFailedFilesAndNotTriedAgain)
{
    // A DICOM file without anything to know its patient, study or instance by.
    const QString anonymous = leftover();
    QProcess strip;
    // Written without meta header, which would name the instance again.
    strip.start(QStringLiteral("dcmodify"), {QStringLiteral("-nb"), QStringLiteral("-imt"), QStringLiteral("-F"), QStringLiteral("-ea"),
                                             QStringLiteral("(0010,0020)"), QStringLiteral("-ea"), QStringLiteral("(0020,000d)"),
                                             QStringLiteral("-ea"), QStringLiteral("(0008,0018)"), anonymous});
    ASSERT_TRUE(strip.waitForFinished(60000));
    ASSERT_EQ(strip.exitCode(), 0) << strip.readAllStandardError().toStdString();
    // Each case keeps the path of its file and a name for the trace.
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {"not DICOM", leftover("not dicom at all")},
        {"DICOM without identifiers", anonymous},
    };
    // Original bytes by file name, to compare with what lands among the failed files.
    QMap<QString, QByteArray> contents;
    for (const auto& c : cases) {
        QFile file(c.path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        contents.insert(QFileInfo(c.path).fileName(), file.readAll());
    }

    service->startListening();
    ASSERT_TRUE(started());
    // Both refused files leave the incoming folder, so two deletions mark the end of their
    // imports.
    ASSERT_TRUE(eventually([this] { return logger.actions().count(QStringLiteral("incoming_file_deleted")) == 2; }));
    service->waitForImports();
    // Failed files go to a Failed folder under the storage root, not into the incoming folder.
    const QString failed = root + QStringLiteral("/Failed");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(eventsOf(c.path), (QStringList{"file_received_callback:started", "import_attempted:started",
                                                 "import_failed:failed", "incoming_file_deleted:succeeded"}));
        EXPECT_FALSE(QFileInfo::exists(c.path));
        // Each is kept under its own file name with its bytes unchanged.
        QFile kept(failed + QLatin1Char('/') + QFileInfo(c.path).fileName());
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), contents.value(QFileInfo(c.path).fileName()));
    }
    int errors = 0;
    for (const GatewayLogEvent& event : logger.events())
        errors += event.level == GatewayLogLevel::error && event.error.has_value() ? 1 : 0;
    EXPECT_EQ(errors, 2) << "one error event per file";
    EXPECT_EQ(modeOf(failed), mode_t(0700));
    EXPECT_EQ(db->totalCounts().images, 0);

    // The next start does not try them again.
    service->stopListening();
    // Cleared so the checks below see only what the second start logs.
    logger.clear();
    service->startListening();
    ASSERT_TRUE(started());
    service->waitForImports();
    // No attempt at all: both files now sit only among the failed ones, which the start does not
    // list.
    EXPECT_FALSE(logger.actions().contains(QStringLiteral("import_attempted")));
    EXPECT_EQ(filesIn(failed).size(), 2);
}

TEST_F(StoreListenerServiceTest, ADataSetThatIsNotTheInstanceItsRequestNamesIsRefusedWithoutNamingEither)
{
    // Two different instance UIDs: the request names the first, while the data set carries the
    // second.
    const QByteArray requested = "1.2.826.0.1.3680043.2.1143.56.1";
    const QByteArray sent = "1.2.826.0.1.3680043.2.1143.56.2";
    service->startListening();
    ASSERT_TRUE(started());
    int status = -1;
    bool released = false;
    bool completed = false;
    QString output;
    QString errors;
    {
        // Only recorded here: the test's own lines would be captured with the gateway's.
        CapturedOutput standardOutput;
        CapturedOutput standardError(CapturedOutput::Stream::standardError);
        // A raw peer makes it possible for a request and its data set to disagree.
        RawStorePeer peer(port, "GATEWAY");
        if (peer.associate()) {
            // The data set carries the identity of sent plus a patient name, under a request that
            // names requested.
            status = peer.store(requested, RawStorePeer::identity(sent) + RawStorePeer::element(0x0010, 0x0010, "Doe^Jane"));
            released = peer.release();
        }
        // Polled inside the capture so that the gateway's output about the refusal is caught too.
        completed = eventually([this] { return logger.actions().contains(QStringLiteral("association_completed")); });
        service->waitForImports();
        output = standardOutput.text();
        errors = standardError.text();
    }
    EXPECT_EQ(status, 0xC000) << "not understood";
    EXPECT_TRUE(released);
    EXPECT_TRUE(completed);
    EXPECT_TRUE(output.contains(QStringLiteral("is not the instance its request names"))) << output.toStdString();
    EXPECT_TRUE(filesIn(own).isEmpty());
    EXPECT_EQ(db->totalCounts().images, 0);
    QString transferLog;
    for (const GatewayLogEvent& event : logger.events())
        transferLog += QString::fromUtf8(event.toJsonLine()) + GatewayLogger::messageLine(event) + QLatin1Char('\n');
    // Neither UID may appear in standard output, standard error or the transfer log.
    for (const QByteArray& uid : {requested, sent}) {
        SCOPED_TRACE(uid.constData());
        EXPECT_FALSE(output.contains(QLatin1String(uid))) << output.toStdString();
        EXPECT_FALSE(errors.contains(QLatin1String(uid))) << errors.toStdString();
        EXPECT_FALSE(transferLog.contains(QLatin1String(uid))) << transferLog.toStdString();
    }
}

TEST_F(StoreListenerServiceTest, AFileWaitingForItsImportIsNotQueuedAgainByARestart)
{
    // Written before any listener runs, so the first start queues all three.
    const QStringList files = {leftover(), leftover(), leftover()};
    // Imports now block at the closed gate, which keeps the three files in the import pool.
    service = makeService(nullptr, &gated);
    service->startListening();
    ASSERT_TRUE(started());
    // The files still wait in the import pool when the listener starts again and lists its folder.
    service->stopListening();
    service->startListening();
    ASSERT_TRUE(started());
    gated.open();
    service->waitForImports();

    for (const QString& file : files)
        EXPECT_EQ(gated.calls().value(file), 1) << file.toStdString();
    EXPECT_EQ(db->totalCounts().images, 3);
    EXPECT_FALSE(logger.actions().contains(QStringLiteral("import_failed")));
    EXPECT_TRUE(filesIn(own).isEmpty());
}

TEST_F(StoreListenerServiceTest, AFileThatCouldNotBeStoredStaysForTheNextStart)
{
    // The trigger makes every insert into Study fail, so the database refuses each file while the
    // file itself is sound.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON Study BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    service->startListening();
    ASSERT_TRUE(started());
    const QString file = home.filePath(QStringLiteral("send.dcm"));
    DicomFixture::grey16().writeTo(file);
    ASSERT_EQ(send({file}), 0);
    ASSERT_TRUE(eventually([this] { return logger.actions().contains(QStringLiteral("import_failed")); }));
    service->waitForImports();
    // The received copy stays in the listener's own folder for another try.
    EXPECT_EQ(filesIn(own).size(), 1);
    EXPECT_FALSE(logger.actions().contains(QStringLiteral("incoming_file_deleted")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/Failed"))) << "a failure that may pass is not set aside";
    // No upload is requested for an import that did not succeed.
    EXPECT_TRUE(uploadRequests.isEmpty());

    // With the refusal gone, the restart lists the folder again and imports the kept file. The
    // manual timers never ran, so the restart, not a retry, stores it.
    exec("DROP TRIGGER refuse");
    service->stopListening();
    logger.clear();
    service->startListening();
    ASSERT_TRUE(started());
    ASSERT_TRUE(eventually([this] { return logger.actions().contains(QStringLiteral("incoming_file_deleted")); }));
    EXPECT_EQ(db->totalCounts().images, 1);
}

TEST_F(StoreListenerServiceTest, ABusyPortIsReportedWithItsMessage)
{
    QTcpServer holder;
    // Port 0 makes the system give the holder a free port, which the listener is then told to use.
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    port = holder.serverPort();
    configure(true, port);
    service->startListening();
    // Reported before the start returns.
    EXPECT_FALSE(service->isListening());
    EXPECT_EQ(service->boundPort(), 0);
    // Two state-change notifications come before the error notification.
    EXPECT_EQ(posted, (QStringList{NotificationNames::storeListenerStateChanged, NotificationNames::storeListenerStateChanged,
                                   NotificationNames::storeListenerError}));
    EXPECT_EQ(lastError.value(NotificationNames::messageKey).toString(),
              QStringLiteral("Failed to start DIMSE listener on port %1. Another app may already be using this port.").arg(port));
    const GatewayLogEvent failed = logger.events().last();
    EXPECT_EQ(failed.action, GatewayLogAction::listenerStartFailed);
    // The log event keeps a non-empty listener_result in its details.
    EXPECT_FALSE(failed.details->value(QStringLiteral("listener_result")).isEmpty());
    ASSERT_TRUE(failed.error.has_value());
    EXPECT_TRUE(failed.error->message.contains(QStringLiteral("Address already in use")))
        << "the system's reason is kept in the log: " << failed.error->message.toStdString();
}

TEST_F(StoreListenerServiceTest, AnIncomingFolderThatCannotBeWrittenIsReportedAsSuch)
{
    // A read-only file system at the incoming folder (even root cannot write it), in a mount
    // namespace of the test's own.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "No mount namespace of the test's own can be made here.";
    ASSERT_TRUE(QDir().mkpath(incoming));
    // A small tmpfs mounted read-only over the incoming folder.
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(incoming).constData(), "tmpfs", MS_RDONLY, "size=1m"), 0)
        << std::strerror(errno);
    service->startListening();
    EXPECT_FALSE(service->isListening());
    EXPECT_EQ(lastError.value(NotificationNames::messageKey).toString(),
              QStringLiteral("Failed to start DIMSE listener: the incoming folder cannot be written."));
    EXPECT_EQ(logger.events().last().action, GatewayLogAction::listenerStartFailed);
    ::umount2(QFile::encodeName(incoming).constData(), MNT_DETACH);
}

TEST_F(StoreListenerServiceTest, StoppingFreesThePortAndSaysWhetherAListenerRan)
{
    service->stopListening();
    // A stop with nothing running is still logged: it is skipped, and the event says no listener
    // was active.
    EXPECT_EQ(logger.events().last().details->value(QStringLiteral("had_active_listener")), QStringLiteral("false"));
    EXPECT_EQ(logger.events().last().outcome, GatewayLogOutcome::skipped);

    service->startListening();
    ASSERT_TRUE(started());
    service->stopListening();
    EXPECT_EQ(logger.events().last().outcome, GatewayLogOutcome::completed);
    QTcpServer again;
    EXPECT_TRUE(again.listen(QHostAddress::LocalHost, port)) << "the port is free again";
}

TEST_F(StoreListenerServiceTest, AnAnnouncementThatCannotBeMadeIsOneWarning)
{
    // No Avahi daemon is reachable here (the system bus address leads nowhere, so nothing is ever
    // announced on the machine's network): the announcement waits for one and says so once.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + home.filePath(QStringLiteral("no-system-bus")).toUtf8());
    // Advertising is switched on in the saved settings, which the start reads.
    DCMListenerSettings listener = Settings::loadListenerSettings(defaults);
    listener.advertiseWithBonjour = true;
    Settings::saveListenerSettings(listener, defaults);
    DCMNetServiceDelegate announcer;
    // The fixture's service has no announcer; passing one here is what makes the service try to
    // announce.
    service = makeService(&announcer);
    service->startListening();
    ASSERT_TRUE(started());
    ASSERT_TRUE(eventually([this] { return logger.actions().contains(QStringLiteral("listener_announcement_failed")); }));
    EXPECT_EQ(logger.actions().count(QStringLiteral("listener_announcement_failed")), 1);
    ASSERT_TRUE(service->announcementProblem()) << "the setup summary can say so";
    EXPECT_TRUE(service->announcementProblem()->contains(QStringLiteral("cannot reach the system bus")));
    for (const GatewayLogEvent& event : logger.events()) {
        if (event.action == GatewayLogAction::listenerAnnouncementFailed) {
            ASSERT_TRUE(event.error);
            EXPECT_EQ(event.error->message, *service->announcementProblem()) << "the bus's answer in clear";
        }
    }
    service->stopListening();
    // Polled, because clearing the problem after the stop may finish only later.
    EXPECT_TRUE(eventually([this] { return !service->announcementProblem(); })) << "withdrawn: nothing to announce";
}

TEST_F(StoreListenerServiceTest, FilesThatCouldNotBeStoredAreStoredOnceThereIsRoomWithoutARestart)
{
    // The storage folder on a small file system of its own, filled up, in a mount namespace of the
    // test's own; the store is opened inside it, so that every thread of it sees that file system.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "No mount namespace of the test's own can be made here.";
    // The storage root for this test only. The database file sits next to it, outside the small
    // file system.
    const QString fullRoot = home.filePath(QStringLiteral("Full/Orlun Data"));
    ASSERT_TRUE(QDir().mkpath(fullRoot));
    // A four-megabyte tmpfs, open to its owner only.
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(fullRoot).constData(), "tmpfs", 0, "size=4m,mode=0700"), 0)
        << std::strerror(errno);
    // Declared before the store objects, so it runs after they are destroyed and the unmount comes
    // last.
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(fullRoot).constData(), MNT_DETACH); });
    // This storage, database and database service stand for the fixture's in this test, built on
    // the full file system.
    LocalStorageArea fullStorage(fullRoot, defaults);
    DicomDB fullDb(home.filePath(QStringLiteral("Full/BrivelGateway.sqlite")), fullStorage, notifications);
    DBService imports(fullDb);
    QFile filler(fullRoot + QStringLiteral("/filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(64 * 1024, 'x');
    // Writes 64 KiB blocks until a write comes up short or the flush fails, which leaves the file
    // system full.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();

    // The fixture's service stays unstarted. This listener gets the fixture's manual timers
    // through makeService.
    const std::unique_ptr<StoreListenerService> listener = makeService(nullptr, &imports);
    listener->startListening();
    ASSERT_TRUE(listener->isListening());
    port = listener->boundPort();
    const auto sendImages = [this](int count, const QString& prefix) {
        QStringList files;
        for (int i = 0; i < count; ++i) {
            files << home.filePath(QStringLiteral("%1%2.dcm").arg(prefix).arg(i));
            DicomFixture::grey16().writeTo(files.last());
        }
        return send(files);
    };
    ASSERT_EQ(sendImages(3, QStringLiteral("full")), 0) << "the sender is told every file is stored";
    // Polled until all three failed imports are reported as kept.
    ASSERT_TRUE(eventually([&] { return listener->waitingFiles().waitingCount() == 3; }));
    EXPECT_EQ(listener->waitingFiles().waitingMessage(),
              QStringLiteral("3 received images could not be stored: the disk is full"));
    EXPECT_EQ(filesIn(own).size(), 3) << "kept in the incoming folder";
    EXPECT_EQ(fullDb.totalCounts().images, 0);

    // A retry while the disk is still full keeps them, and waits longer for the next.
    EXPECT_EQ(timers.untilNext(), std::optional<ManualTimers::Duration>(std::chrono::minutes(1)));
    ASSERT_TRUE(timers.fireNext());
    // The failed retry must finish on the import side before the next wait is set, doubled to two
    // minutes.
    ASSERT_TRUE(eventually([&] { return timers.untilNext() == std::chrono::minutes(2); }));
    EXPECT_EQ(listener->waitingFiles().waitingCount(), 3);
    EXPECT_EQ(filesIn(own).size(), 3);

    // Room again: the next file stored brings the others in at once, without a restart or a wait.
    ASSERT_TRUE(QFile::remove(filler.fileName()));
    QSignalSpy waitingChanged(listener.get(), &StoreListenerService::waitingFilesChanged);
    ASSERT_EQ(sendImages(1, QStringLiteral("room")), 0);
    // The one new file stored sets off the three waiting ones at once, so the count reaches four
    // images with none waiting.
    ASSERT_TRUE(eventually([&] { return fullDb.totalCounts().images == 4 && listener->waitingFiles().waitingCount() == 0; }));
    listener->waitForImports();
    EXPECT_FALSE(listener->waitingFiles().waitingMessage().has_value()) << "the notice clears itself";
    EXPECT_FALSE(timers.untilNext().has_value());
    EXPECT_GE(waitingChanged.count(), 1);
    EXPECT_TRUE(filesIn(own).isEmpty()) << "removed once stored";
    // The clock moved only by the first one-minute wait; the two-minute wait never ran out.
    EXPECT_EQ(timers.now(), std::chrono::minutes(1)) << "nothing waited on the clock after the room came back";
    listener->stopListening();
}

// A user who may not open low ports is told so, and what to do, not that the port is busy.
TEST_F(StoreListenerServiceTest, ALowPortThisUserMayNotOpenSaysWhatToDo)
{
    // Takes away this process's right to open low ports while the object lives; engaged() tells
    // whether that worked.
    WithoutLowPortRight ordinaryUser;
    const ListenerPortRights rights = ListenerPortRights::ofThisProcess();
    // Skipped where the right could not be dropped or port 104 may still be opened.
    if (!ordinaryUser.engaged() || rights.mayBind(104))
        GTEST_SKIP() << "This system lets this user open port 104.";
    port = 104;
    configure(true, port);
    service->startListening();
    EXPECT_FALSE(service->isListening());
    // The message names the system's first unprivileged port, read from the rights.
    EXPECT_EQ(lastError.value(NotificationNames::messageKey).toString(),
              QStringLiteral("Failed to start DIMSE listener. Port 104 is below %1, and this user may not open ports below %1. "
                             "Choose port %1 or above, or give Brivel Gateway the right to open low ports "
                             "(CAP_NET_BIND_SERVICE).")
                  .arg(rights.unprivilegedPortStart));
}
