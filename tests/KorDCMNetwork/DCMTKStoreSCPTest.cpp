/*
 * Tests DCMTKStoreSCP, a DICOM storage listener, from outside, in a network namespace of the
 * test's own. Real DCMTK tools (echoscu, storescu), DcmSCU associations held open and a raw
 * protocol peer all reach it over loopback, while Reports collects what its callbacks said on the
 * listener's threads. The fixture's start turns Options into the listener's options and callbacks
 * and records the port it bound. makeFiles writes fixtures and remembers their instance UIDs so
 * that received files can be matched back. Cases cover concurrency, refusal, cancellation,
 * timeouts, start errors, syntax choice, full disks, malformed data and the order of disk steps.
 */
#include "KorDCMNetwork/DCMTKStoreSCP.h"

#include "tests/KorDCMNetwork/RawStorePeer.h"
#include "tests/KorDCMNetwork/RecordingFileSystem.h"
#include "tests/support/DicomFixture.h"
#include "tests/support/PrivateNetworkNamespace.h"
#include "tests/support/TestHome.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcuid.h"
#include "dcmtk/dcmdata/dcxfer.h"
#include "dcmtk/dcmnet/scu.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTcpServer>

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <dirent.h>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

const QString ownTitle = QStringLiteral("BRIVEL_TEST");

// What the listener reported, filled on its threads and awaited on the test's.
class Reports {
public:
    // One progress report: a received file and the association it came on; size is what the
    // listener reported, and it is compared below with the size on disk.
    struct File {
        QString callingTitle;
        QString path;
        QString associationId;
        double size = 0;
    };
    // Every report so far, in arrival order; now() hands out a copy, so a test reads a fixed
    // snapshot while the listener keeps reporting.
    struct Seen {
        QStringList startedIds;
        QStringList callingTitles;
        QStringList completedIds;
        QList<QPair<QString, QString>> failures;   // association id, message
        QList<File> files;
        // Raised by the incomingData callback; a single echo association is expected to raise it
        // once.
        int commands = 0;

        // Association ids of the failures, in order, for comparison with startedIds.
        QStringList failedIds() const
        {
            QStringList ids;
            for (const auto& failure : failures)
                ids << failure.first;
            return ids;
        }
    };

    // Each factory returns a callback that captures this, so Reports must outlive every listener
    // holding one; listeners here are locals of a test body and end before the fixture's members.
    DCMTKStoreSCP::StartedCallback started()
    {
        return [this](QString calling, QString id) {
            change([&](Seen& seen) {
                seen.startedIds << id;
                seen.callingTitles << calling;
            });
        };
    }
    DCMTKStoreSCP::CompleteCallback complete()
    {
        return [this](QString id) { change([&](Seen& seen) { seen.completedIds << id; }); };
    }
    DCMTKStoreSCP::FailedCallback failed()
    {
        return [this](QString id, QString message) { change([&](Seen& seen) { seen.failures.append({id, message}); }); };
    }
    DCMTKStoreSCP::ProgressCallback progress()
    {
        return [this](QString calling, QString path, QString id, double size) {
            change([&](Seen& seen) { seen.files.append({calling, path, id, size}); });
        };
    }
    DCMTKStoreSCP::IncomingDataCallback incomingData()
    {
        return [this] { change([](Seen& seen) { ++seen.commands; }); };
    }

    // The copy is taken under the lock, so the caller never sees a report half written by a
    // callback thread.
    Seen now() const
    {
        const std::lock_guard lock(m_mutex);
        return m_seen;
    }

    // Waits until the reports satisfy the condition; false when they do not in time.
    bool waitUntil(const std::function<bool(const Seen&)>& condition, std::chrono::seconds timeout = 30s)
    {
        std::unique_lock lock(m_mutex);
        // With a predicate, wait_for checks the condition before it sleeps and after each wake, so
        // reports that came before the call are seen at once and spurious wakes are ignored; at
        // the timeout it returns the predicate's last value.
        return m_changed.wait_for(lock, timeout, [&] { return condition(m_seen); });
    }

private:
    // The edit runs under the lock and the notify after the lock is released, so a woken waiter
    // can take the lock straight away.
    void change(const std::function<void(Seen&)>& edit)
    {
        {
            const std::lock_guard lock(m_mutex);
            edit(m_seen);
        }
        m_changed.notify_all();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    Seen m_seen;
};

struct ToolRun {
    int exitCode = -1;
    QString output;
};

// Output is merged and read only after the process ends. A timeout kills it and reports exit code
// -1; a crash also gives -1, so only a normal exit passes its own code through.
ToolRun runTool(const QString& program, const QStringList& arguments, int timeoutMs = 120000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {-1, QStringLiteral("%1 did not finish").arg(program)};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAll())};
}

mode_t modeOf(const QString& path)
{
    struct stat status {};
    // stat follows links; the mask keeps the permission bits plus set-id and sticky, so 0700 means
    // exactly read, write and search for the owner.
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    return status.st_mode & 07777;
}

struct ReceivedFile {
    QString sopInstanceUid;
    E_TransferSyntax syntax = EXS_Unknown;
};

// Loads the whole file with DCMTK and takes the instance UID from the data set and the transfer
// syntax from the meta header, which is the syntax the listener wrote the data set in; a load
// failure is a non-fatal failure.
ReceivedFile readReceived(const QString& path)
{
    DcmFileFormat file;
    const OFCondition loaded = file.loadFile(QFile::encodeName(path).constData());
    EXPECT_TRUE(loaded.good()) << path.toStdString() << ": " << loaded.text();
    OFString uid;
    file.getDataset()->findAndGetOFString(DCM_SOPInstanceUID, uid);
    OFString syntaxUid;
    file.getMetaInfo()->findAndGetOFString(DCM_TransferSyntaxUID, syntaxUid);
    return {QString::fromLatin1(uid.c_str()), DcmXfer(syntaxUid.c_str()).getXfer()};
}

// Sockets of this process bound to the port: the server ends of the listener's connections
// (connected), or its listening socket (not connected), with their local addresses.
QList<QPair<int, in_addr>> socketsOn(qint32 port, bool connected)
{
    // Walks this process's descriptors in /proc/self/fd and keeps IPv4 sockets whose local port
    // matches; getsockname fails for anything that is not a socket, so those are skipped. A
    // successful getpeername marks a connected socket, which separates accepted connections from
    // the listening one. This works because the listener runs inside the test process.
    QList<QPair<int, in_addr>> sockets;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString& name : descriptors.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        const int descriptor = name.toInt();
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t length = sizeof(local);
        if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &length) != 0 || local.sin_family != AF_INET)
            continue;
        length = sizeof(peer);
        const bool hasPeer = ::getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
        if (ntohs(local.sin_port) == port && hasPeer == connected)
            sockets.append({descriptor, local.sin_addr});
    }
    return sockets;
}

// A peer that opens an association and keeps it open, doing nothing, until told otherwise.
class HeldAssociation {
public:
    // Proposes only verification with explicit little endian; opened records whether both the
    // network and the association came up, and a failure is not fatal here, so the test's own
    // assertion reports it.
    explicit HeldAssociation(qint32 port, const QString& calledTitle = ownTitle)
    {
        m_scu.setAETitle("HOLDER");
        m_scu.setPeerHostName("127.0.0.1");
        m_scu.setPeerPort(static_cast<Uint16>(port));
        m_scu.setPeerAETitle(calledTitle.toLatin1().constData());
        OFList<OFString> syntaxes;
        syntaxes.push_back(UID_LittleEndianExplicitTransferSyntax);
        m_scu.addPresentationContext(UID_VerificationSOPClass, syntaxes);
        m_opened = m_scu.initNetwork().good() && m_scu.negotiateAssociation().good();
    }
    // The holder aborts rather than releases, so an association the test never released ends as an
    // abort on the listener's side.
    ~HeldAssociation()
    {
        if (m_scu.isConnected())
            m_scu.abortAssociation();
    }

    bool opened() const { return m_opened; }
    bool echo() { return m_scu.sendECHORequest(0).good(); }
    bool release() { return m_scu.releaseAssociation().good(); }

private:
    DcmSCU m_scu;
    bool m_opened = false;
};

// A secondary capture data set of this instance with pixel data of this many bytes.
QByteArray imageDataSet(const QByteArray& instance, qsizetype pixelBytes)
{
    // The identity elements come first, then pixel data of pixelBytes bytes, so the stored size is
    // pixelBytes plus a small overhead; tests choose sizes against a tmpfs quota this way.
    return RawStorePeer::identity(instance) + RawStorePeer::element(0x7FE0, 0x0010, QByteArray(pixelBytes, 'p'));
}

// Test-side defaults: our own title on loopback, port 0 for a free port from the system, a 30
// second timeout; an empty incoming means the fixture's folder, and shouldAccept and isCancelled
// are passed on as given, possibly empty.
struct Options {
    QString aeTitle = ownTitle;
    qint32 port = 0;
    QString bindAddress = QStringLiteral("127.0.0.1");
    qint32 timeout = 30;
    std::optional<QString> incoming;
    DCMTKStoreSCP::ShouldAcceptAssociationCallback shouldAccept;
    DCMTKStoreSCP::IsCancelledCallback isCancelled;
    DCMTKStoreSCP::CompleteCallback complete;   // none: only reported
    bool secure = false;
    std::shared_ptr<IncomingFileSystem> fileSystem;
};

// Builds Options from the defaults plus one adjustment, so each case states only what it changes.
Options with(const std::function<void(Options&)>& adjust)
{
    Options options;
    adjust(options);
    return options;
}

} // namespace

class DCMTKStoreSCPTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString whyNot;
        // Ports are freed and taken again here, and one listener binds every interface: in a network
        // namespace of the test's own, no other program takes a freed port meanwhile or reaches in.
        if (!PrivateNetworkNamespace::enter(&whyNot))
            GTEST_SKIP() << "No network namespace of the test's own can be made here: " << whyNot.toStdString();
        // This is the folder the listener picks by itself under the test's home; it is only named
        // here, not made.
        incoming = home.filePath(QStringLiteral("Documents/Import"));
    }

    // Starts the listener; once it runs, port is the one it got.
    qint32 start(DCMTKStoreSCP& listener, const Options& options = Options())
    {
        DCMTKStoreSCP::Options listening;
        listening.aeTitle = options.aeTitle;
        listening.port = options.port;
        listening.bindAddress = options.bindAddress;
        listening.timeout = options.timeout;
        // Unless a case names its own folder, every listener writes under the test's home.
        listening.incomingPath = options.incoming ? options.incoming : std::optional<QString>(incoming);
        listening.secureConnection = options.secure;
        listening.fileSystem = options.fileSystem;
        // Every callback reports into reports except complete, which a test may replace, and
        // shouldAccept and isCancelled, which are passed exactly as the case set them.
        const qint32 result = listener.startListening(listening, {.started = reports.started(),
                                                                  .complete = options.complete ? options.complete : reports.complete(),
                                                                  .failed = reports.failed(),
                                                                  .progress = reports.progress(),
                                                                  .shouldAcceptAssociation = options.shouldAccept,
                                                                  .incomingData = reports.incomingData(),
                                                                  .isCancelled = options.isCancelled});
        // port is set only when the start succeeds; a failed start leaves it as it was.
        if (result == DCMTKStoreSCP::started)
            port = listener.boundPort();
        return result;
    }

    // Files made at test time, in a folder of their own; returns the folder.
    QString makeFiles(int count, DicomFixture fixture = DicomFixture::grey16(), const QString& name = QStringLiteral("send"))
    {
        const QString folder = home.filePath(name);
        EXPECT_TRUE(QDir().mkpath(folder));
        for (int index = 0; index < count; ++index) {
            // The UID is cleared before each write and the one writeTo returns is kept, so
            // sentUids lists what each file carries.
            fixture.sopInstanceUid.clear();
            sentUids << fixture.writeTo(QStringLiteral("%1/file%2.dcm").arg(folder).arg(index));
        }
        return folder;
    }

    ToolRun storescu(const QString& folder, const QString& calledTitle = ownTitle, const QStringList& extra = {})
    {
        // Sends every file in the folder (+sd scans it) as MODALITY to the called title on
        // loopback at the bound port; extra options go before the scan option.
        return runTool(QStringLiteral("storescu"), QStringList{QStringLiteral("-aet"), QStringLiteral("MODALITY"),
                                                               QStringLiteral("-aec"), calledTitle}
                                                       + extra
                                                       + QStringList{QStringLiteral("+sd"), QStringLiteral("127.0.0.1"),
                                                                     QString::number(port), folder});
    }

    // Where a listener on the chosen folder writes: a private folder of its own inside it.
    static QString ownFolder(const QString& chosen) { return chosen + QStringLiteral("/.brivelgateway-incoming"); }

    QStringList receivedNames() const
    {
        // Hidden files are listed too, so a partial file left behind under a name with a leading
        // dot would be counted.
        return QDir(ownFolder(incoming)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    TestHome home;
    QString incoming;
    qint32 port = 0;
    Reports reports;
    QStringList sentUids;
};

TEST_F(DCMTKStoreSCPTest, EchoIsAnsweredOnOneReportedAssociation)
{
    DCMTKStoreSCP listener;
    EXPECT_EQ(listener.boundPort(), 0);
    ASSERT_EQ(start(listener), DCMTKStoreSCP::started) << listener.lastError().toStdString();
    EXPECT_TRUE(listener.isListening());
    EXPECT_NE(listener.boundPort(), 0) << "port 0 gets a free port from the system";

    const ToolRun echo = runTool(QStringLiteral("echoscu"),
                                 {QStringLiteral("-aet"), QStringLiteral("ECHOER"), QStringLiteral("-aec"), ownTitle,
                                  QStringLiteral("127.0.0.1"), QString::number(port)});
    EXPECT_EQ(echo.exitCode, 0) << echo.output.toStdString();
    ASSERT_TRUE(reports.waitUntil([](const Reports::Seen& seen) { return seen.completedIds.size() == 1; }));
    const Reports::Seen seen = reports.now();
    EXPECT_EQ(seen.startedIds, seen.completedIds);
    EXPECT_EQ(seen.callingTitles, QStringList{QStringLiteral("ECHOER")});
    EXPECT_TRUE(seen.failures.isEmpty());
    EXPECT_TRUE(seen.files.isEmpty());
    // An echo is one command, so incomingData fires once; no file is reported, and the started and
    // completed lists hold the same single id.
    EXPECT_EQ(seen.commands, 1);
}

TEST_F(DCMTKStoreSCPTest, HundredFilesOverOneAssociationArriveCompleteUnderPrivateNamesOfOurOwn)
{
    const QString folder = makeFiles(100);
    DCMTKStoreSCP listener;
    ASSERT_EQ(start(listener), DCMTKStoreSCP::started) << listener.lastError().toStdString();
    EXPECT_EQ(listener.incomingPath(), ownFolder(incoming));
    EXPECT_EQ(modeOf(incoming), mode_t(0700));
    EXPECT_EQ(modeOf(ownFolder(incoming)), mode_t(0700));

    const ToolRun sent = storescu(folder);
    EXPECT_EQ(sent.exitCode, 0) << sent.output.toStdString();
    ASSERT_TRUE(reports.waitUntil([](const Reports::Seen& seen) { return seen.completedIds.size() == 1; }));

    const Reports::Seen seen = reports.now();
    ASSERT_EQ(seen.startedIds.size(), 1);
    EXPECT_EQ(seen.completedIds, seen.startedIds);
    EXPECT_TRUE(seen.failures.isEmpty());
    ASSERT_EQ(seen.files.size(), 100);
    QSet<QString> receivedUids;
    for (const Reports::File& file : seen.files) {
        EXPECT_EQ(file.associationId, seen.startedIds.first());
        EXPECT_EQ(file.callingTitle, QStringLiteral("MODALITY"));
        EXPECT_EQ(QFileInfo(file.path).absolutePath(), ownFolder(incoming));
        EXPECT_EQ(file.size, static_cast<double>(QFileInfo(file.path).size()));
        EXPECT_EQ(modeOf(file.path), mode_t(0600));
        const ReceivedFile received = readReceived(file.path);
        // The stored name must not contain the instance UID, so names come from the listener and
        // not from anything the sender put in the data set.
        EXPECT_FALSE(QFileInfo(file.path).fileName().contains(received.sopInstanceUid));
        receivedUids.insert(received.sopInstanceUid);
    }
    // Set equality: all 100 sent UIDs arrive and nothing else does.
    EXPECT_EQ(receivedUids, QSet<QString>(sentUids.begin(), sentUids.end()));
    // Only the complete files are there: no part of one is left behind.
    EXPECT_EQ(receivedNames().size(), 100);
    for (const QString& name : receivedNames())
        EXPECT_TRUE(name.endsWith(QStringLiteral(".dcm")) && !name.startsWith(QLatin1Char('.'))) << name.toStdString();
}

TEST_F(DCMTKStoreSCPTest, SeveralSendersAreServedAtOnce)
{
    DCMTKStoreSCP listener;
    ASSERT_EQ(start(listener), DCMTKStoreSCP::started) << listener.lastError().toStdString();

    // One peer holds its association open and idle; another sends a study meanwhile.
    HeldAssociation holder(port);
    ASSERT_TRUE(holder.opened());
    ASSERT_TRUE(reports.waitUntil([](const Reports::Seen& seen) { return seen.startedIds.size() == 1; }));
    const QString heldId = reports.now().startedIds.first();
    const ToolRun sent = storescu(makeFiles(10));
    EXPECT_EQ(sent.exitCode, 0) << sent.output.toStdString();
    ASSERT_TRUE(reports.waitUntil([](const Reports::Seen& seen) { return seen.completedIds.size() == 1; }));
    // The idle association is still open while the other one completes, so associations are served
    // side by side, not one after another.
    EXPECT_FALSE(reports.now().completedIds.contains(heldId));
    EXPECT_EQ(reports.now().files.size(), 10);

    // Four modalities at the same moment.
    QList<std::shared_ptr<QProcess>> senders;
    // Four storescu processes start before any is waited for, so their associations overlap with
    // each other and with the held one.
    for (int sender = 0; sender < 4; ++sender) {
        const QString folder = makeFiles(15, DicomFixture::grey16(), QStringLiteral("sender%1").arg(sender));
        auto process = std::make_shared<QProcess>();
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(QStringLiteral("storescu"),
                       {QStringLiteral("-aet"), QStringLiteral("MODALITY%1").arg(sender), QStringLiteral("-aec"), ownTitle,
                        QStringLiteral("+sd"), QStringLiteral("127.0.0.1"), QString::number(port), folder});
        senders << process;
    }
    for (const auto& process : senders) {
        ASSERT_TRUE(process->waitForFinished(120000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAll().toStdString();
    }
    // Five completions: the first storescu and the four concurrent ones; the held association
    // completes only after its release below, which makes six.
    ASSERT_TRUE(reports.waitUntil([](const Reports::Seen& seen) { return seen.completedIds.size() == 5; }));
    // The echo shows that the association left idle all along is still served after the others
    // finished.
    ASSERT_TRUE(holder.echo());
    ASSERT_TRUE(holder.release());
    ASSERT_TRUE(reports.waitUntil([](const Reports::Seen& seen) { return seen.completedIds.size() == 6; }));

    const Reports::Seen seen = reports.now();
    EXPECT_TRUE(seen.failures.isEmpty());
    // 10 files from the first sender plus 4 × 15 from the concurrent ones gives 70.
    EXPECT_EQ(seen.files.size(), 70);
    EXPECT_EQ(QSet<QString>(seen.completedIds.begin(), seen.completedIds.end()).size(), 6);
    QSet<QString> receivedUids;
    for (const Reports::File& file : seen.files)
        receivedUids.insert(readReceived(file.path).sopInstanceUid);
    EXPECT_EQ(receivedUids, QSet<QString>(sentUids.begin(), sentUids.end()));
}

TEST_F(DCMTKStoreSCPTest, AcceptedConnectionsHaveNaglesAlgorithmOff)
{
    DCMTKStoreSCP listener;
    ASSERT_EQ(start(listener), DCMTKStoreSCP::started) << listener.lastError().toStdString();
    HeldAssociation holder(port);
    ASSERT_TRUE(holder.opened());

    // Exactly one connected socket on the port in this process: the listener's end of the holder's
    // connection; the holder's own end has a different local port, so it is not counted.
    const QList<QPair<int, in_addr>> sockets = socketsOn(port, true);
    ASSERT_EQ(sockets.size(), 1);
    int noDelay = 0;
    socklen_t length = sizeof(noDelay);
    ASSERT_EQ(::getsockopt(sockets.first().first, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length), 0);
    EXPECT_NE(noDelay, 0);
}

TEST_F(DCMTKStoreSCPTest, ListensOnTheGivenAddressOrOnEveryInterface)
{
    const struct {
        const char* name;
        QString address;
        in_addr_t expected;
    } cases[] = {
        {"every interface by default", QString(), INADDR_ANY},
        {"loopback only", QStringLiteral("127.0.0.1"), INADDR_LOOPBACK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DCMTKStoreSCP listener;
        ASSERT_EQ(start(listener, with([&](Options& o) { o.bindAddress = c.address; })), DCMTKStoreSCP::started)
            << listener.lastError().toStdString();
        const QList<QPair<int, in_addr>> listening = socketsOn(port, false);
        ASSERT_EQ(listening.size(), 1);
        // An empty bind address must bind INADDR_ANY; ntohl is needed because s_addr is in network
        // order while both constants are in host order.
        EXPECT_EQ(ntohl(listening.first().second.s_addr), c.expected);
        HeldAssociation holder(port);
        EXPECT_TRUE(holder.opened());
    }
}

TEST_F(DCMTKStoreSCPTest, AssociationCallingAnotherTitleIsRefused)
{
    DCMTKStoreSCP listener;
    // The configured title has spaces around it; the second send below shows they are trimmed
    // before titles are compared.
    ASSERT_EQ(start(listener, with([](Options& o) { o.aeTitle = QStringLiteral("  ") + ownTitle + QStringLiteral(" "); })), DCMTKStoreSCP::started)
        << listener.lastError().toStdString();

    const ToolRun refused = storescu(makeFiles(2), QStringLiteral("SOMEONE_ELSE"));
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_TRUE(refused.output.contains(QStringLiteral("Called AE Title Not Recognized"), Qt::CaseInsensitive))
        << refused.output.toStdString();
    ASSERT_TRUE(reports.waitUntil([](const Reports::Seen& seen) { return seen.failures.size() == 1; }));
    Reports::Seen seen = reports.now();
    // A refused association reports a failure but never a start, and the failure message names the
    // called title it refused.
    EXPECT_TRUE(seen.startedIds.isEmpty());
    EXPECT_TRUE(seen.failures.first().second.contains(QStringLiteral("SOMEONE_ELSE"))) << seen.failures.first().second.toStdString();
    EXPECT_TRUE(receivedNames().isEmpty());

    // The title is compared without the spaces around it.
    const ToolRun accepted = storescu(makeFiles(2, DicomFixture::grey16(), QStringLiteral("second")));
    EXPECT_EQ(accepted.exitCode, 0) << accepted.output.toStdString();
    EXPECT_EQ(receivedNames().size(), 2);
}

TEST_F(DCMTKStoreSCPTest, ReceiverCanRefuseAssociationsAndCancelOpenOnes)
{
    DCMTKStoreSCP refusing;
    // A shouldAccept that always returns false refuses every association; this too reports one
    // failure and no start.
    ASSERT_EQ(start(refusing, with([](Options& o) { o.shouldAccept = [] { return false; }; })), DCMTKStoreSCP::started);
    const ToolRun refused = storescu(makeFiles(1));
    EXPECT_NE(refused.exitCode, 0);
    ASSERT_TRUE(reports.waitUntil([](const Reports::Seen& seen) { return seen.failures.size() == 1; }));
    EXPECT_TRUE(reports.now().startedIds.isEmpty());
    refusing.stop();

    DCMTKStoreSCP cancelling;
    std::atomic<bool> cancel = false;
    // The callback reads an atomic that the test flips, since it is called on the listener's
    // threads.
    ASSERT_EQ(start(cancelling, with([&cancel](Options& o) { o.isCancelled = [&cancel](QString) { return cancel.load(); }; })), DCMTKStoreSCP::started)
        << cancelling.lastError().toStdString();
    HeldAssociation holder(port);
    ASSERT_TRUE(holder.opened());
    ASSERT_TRUE(holder.echo());
    cancel = true;
    // Once cancel is set, the next echo on the same association fails, so cancellation is checked
    // while an association is open, not only when it starts.
    EXPECT_FALSE(holder.echo());
    ASSERT_TRUE(reports.waitUntil([](const Reports::Seen& seen) { return seen.failures.size() == 2; }));
    const Reports::Seen seen = reports.now();
    // The cancelled association ends as the second failure and is never reported complete.
    EXPECT_EQ(seen.failures.last().first, seen.startedIds.last());
    EXPECT_TRUE(seen.completedIds.isEmpty());
}

TEST_F(DCMTKStoreSCPTest, SilentAssociationEndsAfterTheTimeout)
{
    DCMTKStoreSCP listener;
    // With a one second timeout and a holder that never sends, the listener ends the association
    // itself and reports it as a failure with a message.
    ASSERT_EQ(start(listener, with([](Options& o) { o.timeout = 1; })), DCMTKStoreSCP::started);
    HeldAssociation holder(port);
    ASSERT_TRUE(holder.opened());
    ASSERT_TRUE(reports.waitUntil([](const Reports::Seen& seen) { return seen.failures.size() == 1; }));
    const Reports::Seen seen = reports.now();
    EXPECT_EQ(seen.failures.first().first, seen.startedIds.first());
    EXPECT_FALSE(seen.failures.first().second.isEmpty());
    EXPECT_FALSE(holder.echo());
}

TEST_F(DCMTKStoreSCPTest, BusyPortFailsTheStartAtOnce)
{
    {
        SCOPED_TRACE("held by a socket of this process");
        QTcpServer holder;
        ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
        // The port is held first by a server of this process, then by another program; both must
        // give portUnavailable with the system's message.
        port = holder.serverPort();
        DCMTKStoreSCP listener;
        EXPECT_EQ(start(listener, with([&](Options& o) { o.port = port; })), DCMTKStoreSCP::portUnavailable);
        EXPECT_TRUE(listener.lastError().contains(QStringLiteral("Address already in use"))) << listener.lastError().toStdString();
        EXPECT_FALSE(listener.isListening());
    }
    {
        SCOPED_TRACE("held by another program");
        QProcess holder;
        // The helper binds a port of the system's choosing, prints it and then blocks reading
        // stdin, so it holds the port until the write channel is closed below.
        holder.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import socket, sys\n"
                                     "s = socket.socket()\n"
                                     "s.bind(('127.0.0.1', 0))\n"
                                     "s.listen()\n"
                                     "print(s.getsockname()[1], flush=True)\n"
                                     "sys.stdin.read()\n")});
        ASSERT_TRUE(holder.waitForReadyRead(30000));
        bool isPort = false;
        port = holder.readAllStandardOutput().trimmed().toInt(&isPort);
        ASSERT_TRUE(isPort);
        DCMTKStoreSCP listener;
        EXPECT_EQ(start(listener, with([&](Options& o) { o.port = port; })), DCMTKStoreSCP::portUnavailable);
        EXPECT_TRUE(listener.lastError().contains(QStringLiteral("Address already in use"))) << listener.lastError().toStdString();
        holder.closeWriteChannel();
        EXPECT_TRUE(holder.waitForFinished(30000));
    }
    // Freed, the port works.
    const qint32 freed = port;
    // Once both holders are gone, a listener that asks for the same port by number gets it.
    DCMTKStoreSCP listener;
    EXPECT_EQ(start(listener, with([&](Options& o) { o.port = freed; })), DCMTKStoreSCP::started)
        << listener.lastError().toStdString();
    EXPECT_EQ(listener.boundPort(), freed);
}

TEST_F(DCMTKStoreSCPTest, StopCutsOpenAssociationsAndFreesThePortBeforeItReturns)
{
    DCMTKStoreSCP listener;
    ASSERT_EQ(start(listener), DCMTKStoreSCP::started);
    HeldAssociation holder(port);
    ASSERT_TRUE(holder.opened());
    ASSERT_TRUE(reports.waitUntil([](const Reports::Seen& seen) { return seen.startedIds.size() == 1; }));

    listener.stop();
    EXPECT_FALSE(listener.isListening());
    // Binding the port right after stop shows it was freed before stop returned, not later by a
    // listener thread.
    QTcpServer successor;
    EXPECT_TRUE(successor.listen(QHostAddress::LocalHost, static_cast<quint16>(port))) << successor.errorString().toStdString();
    successor.close();
    ASSERT_TRUE(reports.waitUntil([](const Reports::Seen& seen) { return seen.failures.size() == 1; }));
    const Reports::Seen seen = reports.now();
    EXPECT_EQ(seen.failures.first().first, seen.startedIds.first());
    // Associations cut by stop report this fixed text, compared exactly.
    EXPECT_EQ(seen.failures.first().second, QStringLiteral("The listener was stopped."));
    EXPECT_FALSE(holder.echo());

    // A restart is a new listener on the same port.
    const qint32 samePort = port;
    // The stopped listener is not started again; a new DCMTKStoreSCP object takes the same port.
    DCMTKStoreSCP restarted;
    ASSERT_EQ(start(restarted, with([&](Options& o) { o.port = samePort; })), DCMTKStoreSCP::started)
        << restarted.lastError().toStdString();
    EXPECT_EQ(restarted.boundPort(), samePort);
    const ToolRun sent = storescu(makeFiles(3));
    EXPECT_EQ(sent.exitCode, 0) << sent.output.toStdString();
    EXPECT_EQ(receivedNames().size(), 3);
}

TEST_F(DCMTKStoreSCPTest, StartThatCannotRunIsRefusedWithItsReason)
{
    QFile plainFile(home.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();
    // Each case must be refused before anything listens, with a reason in lastError and boundPort
    // left at 0; the long title has 17 characters, one more than 16.
    const struct {
        const char* name;
        Options options;
        DCMTKStoreSCP::StartResult expected;
    } cases[] = {
        {"TLS asked for", with([](Options& o) { o.secure = true; }), DCMTKStoreSCP::invalidArguments},
        {"negative port", with([](Options& o) { o.port = -1; }), DCMTKStoreSCP::invalidArguments},
        {"port above 65535", with([](Options& o) { o.port = 70000; }), DCMTKStoreSCP::invalidArguments},
        {"address that is not IPv4", with([](Options& o) { o.bindAddress = QStringLiteral("localhost"); }),
         DCMTKStoreSCP::invalidArguments},
        {"blank title", with([](Options& o) { o.aeTitle = QStringLiteral("   "); }), DCMTKStoreSCP::invalidArguments},
        {"title over 16 characters", with([](Options& o) { o.aeTitle = QStringLiteral("ABCDEFGHIJKLMNOPQ"); }),
         DCMTKStoreSCP::invalidArguments},
        {"title with a backslash", with([](Options& o) { o.aeTitle = QStringLiteral("BRIVEL\\GW"); }),
         DCMTKStoreSCP::invalidArguments},
        {"incoming folder is a file", with([&](Options& o) { o.incoming = plainFile.fileName(); }),
         DCMTKStoreSCP::incomingFolderUnavailable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DCMTKStoreSCP listener;
        EXPECT_EQ(start(listener, c.options), c.expected);
        EXPECT_FALSE(listener.lastError().isEmpty());
        EXPECT_FALSE(listener.isListening());
        EXPECT_EQ(listener.boundPort(), 0);
    }

    // A second start on a running listener reports alreadyStarted and leaves it listening.
    DCMTKStoreSCP twice;
    ASSERT_EQ(start(twice), DCMTKStoreSCP::started);
    EXPECT_EQ(start(twice), DCMTKStoreSCP::alreadyStarted);
    EXPECT_TRUE(twice.isListening());

    // stop marks the object, so even a first start after it is refused with stopRequested.
    DCMTKStoreSCP stoppedFirst;
    stoppedFirst.stop();
    EXPECT_EQ(start(stoppedFirst), DCMTKStoreSCP::stopRequested);
}

TEST_F(DCMTKStoreSCPTest, WithoutIncomingPathFilesGoToImportInDocuments)
{
    DCMTKStoreSCP listener;
    // Options are set directly without incomingPath, and only four callbacks are set, so the
    // listener falls back to defaultIncomingPath, which under the test's home is Documents/Import,
    // and makes its own folder inside that.
    DCMTKStoreSCP::Options options;
    options.aeTitle = ownTitle;
    options.bindAddress = QStringLiteral("127.0.0.1");
    DCMTKStoreSCP::Callbacks callbacks;
    callbacks.started = reports.started();
    callbacks.complete = reports.complete();
    callbacks.failed = reports.failed();
    callbacks.progress = reports.progress();
    ASSERT_EQ(listener.startListening(options, std::move(callbacks)), DCMTKStoreSCP::started)
        << listener.lastError().toStdString();
    port = listener.boundPort();
    EXPECT_EQ(listener.incomingPath(), ownFolder(home.filePath(QStringLiteral("Documents/Import"))));
    EXPECT_EQ(DCMTKStoreSCP::defaultIncomingPath(), home.filePath(QStringLiteral("Documents/Import")));
    const ToolRun sent = storescu(makeFiles(1));
    EXPECT_EQ(sent.exitCode, 0) << sent.output.toStdString();
    EXPECT_EQ(receivedNames().size(), 1);
}

TEST_F(DCMTKStoreSCPTest, PreferredSyntaxIsChosenFromWhatTheSenderProposes)
{
    // "-R" proposes only what the files need; "+C" puts every proposed syntax into one context, so
    // the listener's order decides, while separate contexts are each taken as proposed.
    const QStringList combined = {QStringLiteral("-R"), QStringLiteral("+C")};
    // Each proposed syntax goes into a context of its own, so the listener takes each as proposed
    // instead of choosing by its own order.
    const QStringList separate = {QStringLiteral("-R"), QStringLiteral("-xt")};
    const struct {
        const char* name;
        TransferSyntax preferred;
        bool compressedFile;
        QStringList proposal;
        E_TransferSyntax expected;   // EXS_Unknown: not stored
    } cases[] = {
        {"explicit little endian by default", TransferSyntax::EXS_LittleEndianExplicit, false, combined,
         EXS_LittleEndianExplicit},
        {"implicit little endian only", TransferSyntax::EXS_LittleEndianImplicit, false, combined, EXS_LittleEndianImplicit},
        {"JPEG-LS preferred", TransferSyntax::EXS_JPEGLSLossless, true, combined + QStringList{QStringLiteral("-xt")},
         EXS_JPEGLSLossless},
        {"JPEG-LS in a context of its own", TransferSyntax::EXS_LittleEndianExplicit, true, separate, EXS_JPEGLSLossless},
        {"JPEG-LS refused by implicit only", TransferSyntax::EXS_LittleEndianImplicit, true, separate, EXS_Unknown},
    };
    int round = 0;
    // Each round has a new listener and folders of its own, so files from earlier rounds do not
    // count.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = makeFiles(1, c.compressedFile ? DicomFixture::compressed() : DicomFixture::grey16(),
                                         QStringLiteral("round%1").arg(++round));
        DCMTKStoreSCP listener;
        listener.setPreferredTransferSyntax(c.preferred);
        const QString into = home.filePath(QStringLiteral("incoming%1").arg(round));
        ASSERT_EQ(start(listener, with([&](Options& o) { o.incoming = into; })), DCMTKStoreSCP::started)
            << listener.lastError().toStdString();
        const ToolRun sent = storescu(folder, ownTitle, c.proposal);
        const QStringList received = QDir(ownFolder(into)).entryList(QDir::Files | QDir::Hidden);
        if (c.expected == EXS_Unknown) {
            EXPECT_NE(sent.exitCode, 0);
            EXPECT_TRUE(received.isEmpty());
            continue;
        }
        EXPECT_EQ(sent.exitCode, 0) << sent.output.toStdString();
        ASSERT_EQ(received.size(), 1);
        // The syntax is read from the stored file's meta header, so it shows what was negotiated
        // and written.
        EXPECT_EQ(readReceived(ownFolder(into) + QLatin1Char('/') + received.first()).syntax, c.expected);
    }
}

TEST_F(DCMTKStoreSCPTest, FullDiskRefusesWhatDoesNotFitAndLeavesOnlyCompleteFiles)
{
    // A small file system of the test's own, in a mount namespace of its own.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "No mount namespace of the test's own can be made here.";
    // The folder must exist before tmpfs is mounted on it; mode=0700 gives the mount root the
    // owner-only mode checked elsewhere on incoming folders.
    ASSERT_TRUE(QDir().mkpath(incoming));
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(incoming).constData(), "tmpfs", 0, "size=2m,mode=0700"), 0);

    DicomFixture large = DicomFixture::grey16();
    large.rows = 512;
    large.columns = 512;   // about 0.5 MB each: the fifth does not fit
    const QString folder = makeFiles(8, large);
    DCMTKStoreSCP listener;
    ASSERT_EQ(start(listener), DCMTKStoreSCP::started) << listener.lastError().toStdString();
    // -v makes storescu print each refusal status, which the check below looks for.
    const ToolRun sent = storescu(folder, ownTitle, {QStringLiteral("-v")});
    EXPECT_NE(sent.exitCode, 0) << sent.output.toStdString();
    EXPECT_TRUE(sent.output.contains(QStringLiteral("Refused: OutOfResources"))) << sent.output.toStdString();
    // Each file that does not fit is refused on its own; the association goes on to its end.
    ASSERT_TRUE(reports.waitUntil([](const Reports::Seen& seen) { return seen.completedIds.size() == 1; }));

    const Reports::Seen seen = reports.now();
    EXPECT_TRUE(seen.failures.isEmpty());
    EXPECT_GE(seen.files.size(), 1);
    EXPECT_LT(seen.files.size(), 8);
    // Files on disk match the reports one for one, so no refused file left anything behind.
    EXPECT_EQ(receivedNames().size(), seen.files.size());
    for (const Reports::File& file : seen.files)
        EXPECT_TRUE(sentUids.contains(readReceived(file.path).sopInstanceUid));
    // The listener is stopped before the unmount; MNT_DETACH unmounts lazily even if something
    // still has the mount open.
    listener.stop();
    ::umount2(QFile::encodeName(incoming).constData(), MNT_DETACH);
}

TEST_F(DCMTKStoreSCPTest, DataThatIsNotTheRequestedInstanceIsNotUnderstoodAndNotKept)
{
    const QByteArray instance = "1.2.826.0.1.3680043.2.1143.7.1";
    const QByteArray identity = RawStorePeer::identity(instance);
    const QByteArray patient = RawStorePeer::element(0x0010, 0x0010, "Doe^Jane");
    QByteArray random(512, 0);
    // A fixed seed gives the same pseudo-random bytes on every run, so a failure can be repeated.
    quint32 state = 12345;
    for (char& byte : random) {
        state = state * 1103515245 + 12345;
        byte = char(state >> 16);
    }
    // The last two cases carry a well-formed data set whose identity differs from the one named in
    // the store request, and they must be refused like broken data.
    const struct {
        const char* name;
        QByteArray dataSet;
        // The status the listener sends back for the store: 0 is success, and every malformed case
        // expects the same refusal.
        int status;
    } cases[] = {
        {"a complete data set", identity + patient, 0x0000},
        {"random bytes", random, 0xC000},
        {"a value cut short", identity + RawStorePeer::element(0x7FE0, 0x0010, QByteArray(64, 'x')).chopped(32), 0xC000},
        {"zeros", QByteArray(256, 0), 0xC000},
        {"nothing", QByteArray(), 0xC000},
        {"a sequence never ended",
         identity + QByteArray::fromHex("08001511ffffffff" "feff00e0ffffffff")
             + RawStorePeer::element(0x0008, 0x1150, "1.2"),
         0xC000},
        {"no instance UIDs", patient, 0xC000},
        {"another instance", RawStorePeer::identity("1.2.3.4") + patient, 0xC000},
        {"another class", RawStorePeer::identity(instance, "1.2.840.10008.5.1.4.1.1.2") + patient,
         0xC000},
    };
    // The recording file system captures each disk call, so the test can see whether a data set
    // got as far as the sync step.
    auto calls = std::make_shared<RecordingFileSystem>();
    DCMTKStoreSCP listener;
    ASSERT_EQ(start(listener, with([&](Options& o) { o.fileSystem = calls; })), DCMTKStoreSCP::started)
        << listener.lastError().toStdString();
    RawStorePeer peer(port, ownTitle.toLatin1());
    ASSERT_TRUE(peer.connected());
    ASSERT_TRUE(peer.associate());
    int expectedFiles = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case so the sequence holds only the calls of this store.
        calls->clear();
        EXPECT_EQ(peer.store(instance, c.dataSet), c.status);
        // Checked before the wait for the disk: only a file that is kept is synced.
        EXPECT_EQ(calls->sequence().contains(QStringLiteral("sync data")), c.status == 0)
            << calls->sequence().join(QStringLiteral(", ")).toStdString();
        expectedFiles += c.status == 0 ? 1 : 0;
        EXPECT_EQ(receivedNames().size(), expectedFiles) << receivedNames().join(' ').toStdString();
        EXPECT_EQ(reports.now().files.size(), expectedFiles);
    }
    EXPECT_TRUE(peer.release()) << "a data set not understood leaves the association open";
    ASSERT_TRUE(reports.waitUntil([](const Reports::Seen& seen) { return seen.completedIds.size() == 1; }));
    // The only file kept is the complete data set's, so the first report carries the requested
    // instance UID.
    EXPECT_EQ(readReceived(reports.now().files.first().path).sopInstanceUid, QString::fromLatin1(instance));
}

TEST_F(DCMTKStoreSCPTest, AFileThatDoesNotFitIsRefusedForWantOfResourcesAndNotKept)
{
    // A small file system of the test's own, in a mount namespace of its own.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "No mount namespace of the test's own can be made here.";
    ASSERT_TRUE(QDir().mkpath(incoming));
    // 1 MB of space: 2 MB of pixel data cannot fit, one 600 KB image can, and a second one of 600
    // KB cannot fit beside it.
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(incoming).constData(), "tmpfs", 0, "size=1m,mode=0700"), 0);

    DCMTKStoreSCP listener;
    ASSERT_EQ(start(listener), DCMTKStoreSCP::started) << listener.lastError().toStdString();
    RawStorePeer peer(port, ownTitle.toLatin1());
    ASSERT_TRUE(peer.associate());
    EXPECT_EQ(peer.store("1.2.3.1", imageDataSet("1.2.3.1", 2 * 1024 * 1024)), 0xA700);
    EXPECT_TRUE(receivedNames().isEmpty()) << receivedNames().join(' ').toStdString();
    EXPECT_TRUE(reports.now().files.isEmpty());
    // Nothing of it was kept: a file that fits goes in after it.
    EXPECT_EQ(peer.store("1.2.3.2", imageDataSet("1.2.3.2", 600 * 1024)), 0x0000);
    EXPECT_EQ(peer.store("1.2.3.3", imageDataSet("1.2.3.3", 600 * 1024)), 0xA700);
    EXPECT_EQ(receivedNames().size(), 1) << receivedNames().join(' ').toStdString();
    EXPECT_TRUE(peer.release());
    listener.stop();
    ::umount2(QFile::encodeName(incoming).constData(), MNT_DETACH);
}

TEST_F(DCMTKStoreSCPTest, ABusyListenerRefusesForTheMomentSoSendersTryAgain)
{
    DCMTKStoreSCP listener;
    ASSERT_EQ(start(listener), DCMTKStoreSCP::started) << listener.lastError().toStdString();
    std::vector<std::unique_ptr<HeldAssociation>> holders;
    // 32 holders, each kept open, take every place the listener serves at once; the raw request
    // after them must get an association reject.
    for (int index = 0; index < 32; ++index) {
        holders.push_back(std::make_unique<HeldAssociation>(port));
        ASSERT_TRUE(holders.back()->opened());
    }
    RawStorePeer peer(port, ownTitle.toLatin1());
    ASSERT_TRUE(peer.send(RawStorePeer::associationRequest(ownTitle.toLatin1())));
    // receive gives the PDU type and its body; the reject body is four bytes, and the first of
    // them is not checked.
    const auto [type, body] = peer.receive();
    ASSERT_EQ(type, 0x03) << "an association reject";
    ASSERT_EQ(body.size(), 4);
    EXPECT_EQ(int(body[1]), 2) << "rejected-transient";
    EXPECT_EQ(int(body[2]), 3) << "by the service provider (presentation)";
    EXPECT_EQ(int(body[3]), 2) << "local limit exceeded";
    ASSERT_TRUE(reports.waitUntil([](const Reports::Seen& seen) { return seen.failures.size() == 1; }));
    EXPECT_TRUE(reports.now().failures.first().second.contains(QStringLiteral("too many")));
}

TEST_F(DCMTKStoreSCPTest, PeersThatHoldTheirConnectionDelayNoOtherSender)
{
    const struct {
        const char* name;
        int count;
        std::function<bool(RawStorePeer&)> behave;   // what each peer does before it holds its connection open
        bool closedAtOnce;                           // the listener closes the connection without waiting for the peer
    } cases[] = {
        {"a silent connection", 1, [](RawStorePeer&) { return true; }, false},
        {"half an association request", 1,
         [](RawStorePeer& peer) { return peer.send(RawStorePeer::associationRequest(ownTitle.toLatin1()).left(6)); },
         false},
        {"a request refused for its protocol version", 1,
         [](RawStorePeer& peer) {
             return peer.send(RawStorePeer::associationRequest(ownTitle.toLatin1(), 2)) && peer.receive().first == 0x03;
         },
         true},
        {"a request refused for its called title", 1,
         [](RawStorePeer& peer) {
             return peer.send(RawStorePeer::associationRequest("SOMEONE_ELSE")) && peer.receive().first == 0x03;
         },
         true},
        {"as many released associations as the listener serves at once", 32,
         [](RawStorePeer& peer) { return peer.associate() && peer.release(); }, true},
    };
    int round = 0;
    // Each case has its own listener and folder; one storescu send must finish while the case's
    // peers keep their connections.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString into = home.filePath(QStringLiteral("incoming%1").arg(++round));
        DCMTKStoreSCP listener;
        // Far longer than the sender below waits: it is served only by a listener that never waits
        // on the other peers.
        ASSERT_EQ(start(listener, with([&](Options& o) {
                            o.timeout = 3600;
                            o.incoming = into;
                        })),
                  DCMTKStoreSCP::started)
            << listener.lastError().toStdString();
        // Peers are kept until the end of the round so their connections stay held during the
        // send.
        std::vector<std::unique_ptr<RawStorePeer>> peers;
        for (int index = 0; index < c.count; ++index) {
            peers.push_back(std::make_unique<RawStorePeer>(port, ownTitle.toLatin1()));
            ASSERT_TRUE(peers.back()->connected());
            ASSERT_TRUE(c.behave(*peers.back()));
        }

        const ToolRun sent = storescu(makeFiles(1, DicomFixture::grey16(), QStringLiteral("round%1").arg(round)));
        EXPECT_EQ(sent.exitCode, 0) << sent.output.toStdString();
        // The send must have stored exactly its one file in this round's folder.
        EXPECT_EQ(QDir(ownFolder(into)).entryList(QDir::Files).size(), 1);
        if (c.closedAtOnce) {
            // closedByListener confirms that the listener dropped each of these peers without
            // waiting for the peer to close first.
            for (const auto& peer : peers)
                EXPECT_TRUE(peer->closedByListener());
        }
    }
}

TEST_F(DCMTKStoreSCPTest, AnAssociationReportedCompleteHasGivenBackItsPlace)
{
    // Every place but one is held; the last one is released, and from its complete callback another
    // association starts at once.
    std::unique_ptr<HeldAssociation> next;
    DCMTKStoreSCP listener;
    ASSERT_EQ(start(listener, with([&](Options& o) {
                        // Runs on the listener's thread when an association completes; the next
                        // association is opened from inside this callback, so the place of the
                        // completed one must already be free when complete is called.
                        o.complete = [&](QString id) {
                            if (!next)
                                next = std::make_unique<HeldAssociation>(port);
                            reports.complete()(id);
                        };
                    })),
              DCMTKStoreSCP::started)
        << listener.lastError().toStdString();
    std::vector<std::unique_ptr<HeldAssociation>> holders;
    // 31 holders plus last fill 32 places; the association opened from complete is one more and
    // must not be refused.
    for (int index = 0; index < 31; ++index) {
        holders.push_back(std::make_unique<HeldAssociation>(port));
        ASSERT_TRUE(holders.back()->opened());
    }
    RawStorePeer last(port, ownTitle.toLatin1());
    ASSERT_TRUE(last.associate());
    EXPECT_TRUE(last.release());
    ASSERT_TRUE(reports.waitUntil([](const Reports::Seen& seen) { return seen.completedIds.size() == 1; }));
    // next is made inside the callback before reports.complete records the id, so it exists once
    // the wait returns.
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->opened()) << "refused as one too many";
    EXPECT_TRUE(next->echo());
    EXPECT_TRUE(reports.now().failures.isEmpty());
}

TEST_F(DCMTKStoreSCPTest, SenderHearsSuccessOnlyOnceTheFileAndItsNameAreOnDisk)
{
    auto calls = std::make_shared<RecordingFileSystem>();
    DCMTKStoreSCP listener;
    ASSERT_EQ(start(listener, with([&](Options& o) { o.fileSystem = calls; })), DCMTKStoreSCP::started)
        << listener.lastError().toStdString();
    calls->clear();   // the start synced the name of the listener's own folder
    RawStorePeer peer(port, ownTitle.toLatin1());
    ASSERT_TRUE(peer.associate());
    // answered asks whether the sender already has bytes waiting; each recorded call keeps that
    // answer, so the test can show that no reply came before any disk step.
    calls->answered = [&peer] { return peer.hasBytesWaiting(); };
    // 3 MB of pixel data arrives in many pieces, so there are several writes and room for
    // write-back to start between them.
    ASSERT_EQ(peer.store("1.2.3.1", imageDataSet("1.2.3.1", 3 * 1000 * 1000)), 0x0000);
    // A marker is added after the store returns, so success stands in the sequence after every
    // disk call the store made.
    calls->note(QStringLiteral("success"));
    ASSERT_EQ(reports.now().files.size(), 1);
    const QString stored = reports.now().files.first().path;

    // Handed to the disk while it arrived; then, in order: synced, named, its name synced, and only
    // then acknowledged (nothing had reached the sender before).
    const QStringList sequence = calls->sequence();
    const qsizetype lastWrite = sequence.lastIndexOf(QStringLiteral("write"));
    ASSERT_GE(lastWrite, 0) << sequence.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(sequence.first(lastWrite).contains(QStringLiteral("start write-back")))
        << sequence.join(QStringLiteral(", ")).toStdString();
    QStringList afterTheLastWrite = sequence.mid(lastWrite + 1);
    // Write-back starts may also come after the last write; removing them leaves the remaining
    // steps to be compared in strict order.
    afterTheLastWrite.removeAll(QStringLiteral("start write-back"));
    EXPECT_EQ(afterTheLastWrite, (QStringList{QStringLiteral("sync data"), QStringLiteral("rename"),
                                              QStringLiteral("sync directory"), QStringLiteral("success")}));
    for (const RecordingFileSystem::Call& call : calls->calls()) {
        if (call.name == QStringLiteral("success"))
            continue;
        EXPECT_FALSE(call.answered) << call.name.toStdString();
        // Every call acted on the stored file except the directory sync, which acts on the
        // listener's own folder; inodes are compared because the file was renamed in between.
        const QString actedOn = call.name == QStringLiteral("sync directory") ? ownFolder(incoming) : stored;
        EXPECT_EQ(call.inode, RecordingFileSystem::inodeOf(actedOn)) << call.name.toStdString();
    }
    EXPECT_TRUE(peer.release());
}

TEST_F(DCMTKStoreSCPTest, FileThatCannotBeSyncedIsRefusedForWantOfResourcesAndNotKept)
{
    const struct {
        const char* name;
        const char* failing;
        int status;
    } cases[] = {
        {"a write fails", "write", 0xA700},
        {"the data cannot be synced", "sync data", 0xA700},
        {"the file cannot be named", "rename", 0xA700},
        {"the name cannot be synced", "sync directory", 0xA700},
        {"the disk refuses an early start", "start write-back", 0x0000},
    };
    // All cases share one association, and stored counts the files that should be on disk; only
    // the case whose failure is a write-back start expects the file kept.
    auto calls = std::make_shared<RecordingFileSystem>();
    DCMTKStoreSCP listener;
    ASSERT_EQ(start(listener, with([&](Options& o) { o.fileSystem = calls; })), DCMTKStoreSCP::started)
        << listener.lastError().toStdString();
    RawStorePeer peer(port, ownTitle.toLatin1());
    ASSERT_TRUE(peer.associate());
    int stored = 0;
    int instance = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the next call of that name fails, with EIO, so every other step of the store runs
        // normally.
        calls->failNext(QString::fromLatin1(c.failing), EIO);
        // A new UID for each case, so each store is a different instance.
        const QByteArray uid = "1.2.3." + QByteArray::number(++instance);
        EXPECT_EQ(peer.store(uid, imageDataSet(uid, 2 * 1000 * 1000)), c.status);
        // The sequence must show the injected failure, so each case really reached the step it
        // fails.
        EXPECT_TRUE(calls->sequence().contains(QLatin1String(c.failing) + QStringLiteral(" failed")));
        stored += c.status == 0 ? 1 : 0;
        EXPECT_EQ(receivedNames().size(), stored) << receivedNames().join(' ').toStdString();
        EXPECT_EQ(reports.now().files.size(), stored);
    }
    EXPECT_TRUE(peer.release()) << "a file refused leaves the association open";
}
