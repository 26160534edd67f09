// Files per second received over loopback: 1,000 files of about 0.5 MB sent by DCMTK's storescu, from
// one sender and from four at once, Nagle's algorithm off on every side, to three receivers:
// - the gateway: our listener, which tells the sender a file is stored once it is synced to disk,
//   and the import of each file into a store of its own, as the listener service does;
// - Orthanc as installed (its own defaults: it syncs each file before it answers, SQLite index);
// - DCMTK's storescp, which writes files and syncs nothing.
// The receivers take turns within each round; each figure is the median of the rounds. Also the
// gateway with a sender that keeps Nagle on, and our peak memory. Then what the disk's syncs alone
// allow: the same syncs in the same order for one sender, and for four writers at once. Last, the
// application object as the gateway makes it (listener service, store, upload runs), signed out, in
// processes of their own taking turns: one without a session bus, where the keyring cannot be
// reached, and one with a bus whose keyring holds no token.
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/LocalStore/DBService.h"
#include "BrivelGateway/LocalStore/DicomDB.h"
#include "BrivelGateway/LocalStore/LocalStorageArea.h"
#include "BrivelGateway/Receive/StoreListenerService.h"
#include "KorDCMNetwork/DCMTKStoreSCP.h"
#include "KorUtils/PropertyWrappers/UserDefaults.h"
#include "BrivelGateway/Log/GatewayLogFileSink.h"
#include "BrivelGateway/Log/GatewayLogger.h"
#include "BrivelGateway/Shell/GatewayApplication.h"
#include "bench/InetdStorescp.h"
#include "bench/StorescuStudy.h"
#include "bench/SyncFloor.h"
#include "tests/e2e/EndToEndGateway.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/DicomFixture.h"
#include "tests/support/Eventually.h"
#include "tests/support/OrthancPeer.h"
#include "tests/support/PrivateNetworkNamespace.h"
#include "tests/support/SecretServiceSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int fileCount = 1000;
constexpr int rounds = 5;
const QString benchTitle = QStringLiteral("BRIVEL_BENCH");

// The files to send, split between the senders: one folder each.
using SenderFolders = QStringList;

// Runs one storescu per folder at once, each to its port; false when one of them failed a file.
class Senders {
public:
    Senders(const SenderFolders& folders, const QString& calledTitle, const QList<quint16>& ports, bool noDelay)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TCP_NODELAY"), noDelay ? QStringLiteral("1") : QStringLiteral("0"));
        for (qsizetype index = 0; index < folders.size(); ++index) {
            auto& sender = m_processes.emplace_back(std::make_unique<QProcess>());
            sender->setProcessEnvironment(environment);
            sender->setProcessChannelMode(QProcess::MergedChannels);
            sender->start(QStringLiteral("storescu"),
                          {QStringLiteral("-aet"), QStringLiteral("BENCH_SENDER"), QStringLiteral("-aec"), calledTitle,
                           QStringLiteral("-R"), QStringLiteral("+sd"), QStringLiteral("127.0.0.1"),
                           QString::number(ports.value(index, ports.first())), folders[index]});
        }
    }

    bool finished()
    {
        bool all = true;
        for (auto& sender : m_processes) {
            if (!sender->waitForFinished(300000) || sender->exitStatus() != QProcess::NormalExit || sender->exitCode() != 0) {
                std::fprintf(stderr, "storescu failed: %s\n", sender->readAll().constData());
                all = false;
            }
        }
        return all;
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

double filesPerSecond(const QElapsedTimer& clock)
{
    return fileCount / (clock.nsecsElapsed() / 1e9);
}

// The gateway: every file the listener reports is imported into a store of its own on a worker
// pool, as the listener service does, and its incoming copy removed; the time ends with the last import.
double gatewayFilesPerSecond(const SenderFolders& folders, const QString& work, bool senderNoDelay)
{
    UserDefaults defaults(work + QStringLiteral("/defaults.json"));
    NotificationCenter notifications;
    LocalStorageArea storage(work + QStringLiteral("/Orlun Data"), defaults);
    DicomDB store(work + QStringLiteral("/BrivelGateway.sqlite"), storage, notifications);
    DBService dbService(store);

    std::mutex mutex;
    std::condition_variable changed;
    int done = 0;
    QThreadPool imports;
    imports.setMaxThreadCount(StoreListenerService::importThreads);
    DCMTKStoreSCP listener;
    DCMTKStoreSCP::Callbacks callbacks;
    callbacks.progress = [&](QString, QString path, QString, double) {
        imports.start([&, path] {
            dbService.importFile(path, DBServiceProtocol::SourceUse::handOver);
            QFile::remove(path);
            {
                const std::lock_guard lock(mutex);
                ++done;
            }
            changed.notify_all();
        });
    };
    DCMTKStoreSCP::Options options;
    options.aeTitle = benchTitle;
    options.bindAddress = QStringLiteral("127.0.0.1");
    options.timeout = 30;
    options.incomingPath = work + QStringLiteral("/incoming");
    if (listener.startListening(options, std::move(callbacks)) != DCMTKStoreSCP::started)
        qFatal("The listener did not start: %s", qPrintable(listener.lastError()));

    QElapsedTimer clock;
    clock.start();
    Senders senders(folders, benchTitle, {listener.boundPort()}, senderNoDelay);
    if (!senders.finished())
        qFatal("The gateway did not store every file");
    std::unique_lock lock(mutex);
    if (!changed.wait_for(lock, std::chrono::minutes(2), [&] { return done == fileCount; }))
        qFatal("Only %d of %d files were imported", done, fileCount);
    const double result = filesPerSecond(clock);
    lock.unlock();
    imports.waitForDone();
    return result;
}

// Orthanc is up before the clock starts; it answers each file once it is stored and indexed.
double orthancFilesPerSecond(const SenderFolders& folders)
{
    OrthancPeer orthanc(OrthancPeer::Role::storageReceiver);
    QElapsedTimer clock;
    clock.start();
    Senders senders(folders, QStringLiteral("ORTHANC"), {orthanc.dicomPort()}, true);
    if (!senders.finished())
        qFatal("Orthanc did not store every file:\n%s", qPrintable(orthanc.log()));
    return filesPerSecond(clock);
}

// One storescp per sender; each starts once its sender has connected, so its start-up counts in its time.
double storescpFilesPerSecond(const SenderFolders& folders, const QString& output)
{
    QDir().mkpath(output);
    std::vector<std::unique_ptr<InetdStorescp>> receivers;
    QList<quint16> ports;
    for (qsizetype index = 0; index < folders.size(); ++index)
        ports << receivers.emplace_back(std::make_unique<InetdStorescp>())->port();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TCP_NODELAY"), QStringLiteral("1"));
    QElapsedTimer clock;
    clock.start();
    Senders senders(folders, QStringLiteral("STORESCP"), ports, true);
    for (const auto& receiver : receivers)
        receiver->serve({QStringLiteral("-aet"), QStringLiteral("STORESCP"), QStringLiteral("--max-pdu"), QStringLiteral("131072"),
                         QStringLiteral("--bit-preserving"), QStringLiteral("--output-directory"), output},
                        environment);
    const bool done = senders.finished();
    const double result = filesPerSecond(clock);
    const qsizetype stored = QDir(output).entryList(QDir::Files).size();
    if (!done || stored != fileCount)
        qFatal("storescp stored %lld of %d files", static_cast<long long>(stored), fileCount);
    return result;
}

// The files spread over this many folders of hard links, one per sender.
SenderFolders splitBetween(const QString& sendFolder, int senderCount, const QString& under)
{
    SenderFolders folders;
    for (int sender = 0; sender < senderCount; ++sender) {
        folders << QStringLiteral("%1/sender%2").arg(under).arg(sender);
        QDir().mkpath(folders.last());
    }
    const QStringList names = QDir(sendFolder).entryList(QDir::Files, QDir::Name);
    for (qsizetype index = 0; index < names.size(); ++index) {
        const QByteArray from = QFile::encodeName(sendFolder + QLatin1Char('/') + names[index]);
        const QByteArray to = QFile::encodeName(folders[index % senderCount] + QLatin1Char('/') + names[index]);
        if (::link(from.constData(), to.constData()) != 0)
            qFatal("Cannot link a file to send");
    }
    return folders;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The signed-out rounds: this program again, receiving the folder through the application object.
const QString signedOutRound = QStringLiteral("--signed-out-round");
const QString withBus = QStringLiteral("with-bus");
const QString withoutBus = QStringLiteral("without-bus");

// One round in this process: a session bus with its keyring (holding no token), or none at all, as
// on a desktop where no bus runs; then the files of sendFolder from one storescu into a new gateway
// in work. Prints files_per_second= (up to the last file imported).
int runSignedOutRound(const QString& bus, const QString& sendFolder, const QString& work)
{
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = work + QLatin1Char('/') + QString::fromLatin1(variable);
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(variable, QFile::encodeName(folder));
    }
    std::unique_ptr<SecretServiceSession> keyring;
    if (bus == withBus) {
        keyring = std::make_unique<SecretServiceSession>(work + QStringLiteral("/keyring"));
    } else {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (!qEnvironmentVariableIsSet("DISPLAY"))
            qputenv("DISPLAY", ":0");   // a desktop's: GLib then looks for a bus to start
    }
    QCoreApplication::setApplicationName(QStringLiteral("BrivelGateway"));
    GatewayLogger logger(std::make_unique<GatewayLogFileSink>(GatewayLogFileSink::defaultMaxFileSizeBytes));
    EndToEndGateway gateway(work + QStringLiteral("/gateway"), logger);
    gateway.configure(0, std::nullopt);
    StoreListenerService& listener = gateway.store.listenerService();
    listener.setBindAddress(QStringLiteral("127.0.0.1"));
    awaitTask(gateway.store.startListenerAndWait(5));
    gateway.application.startupCleanupDone().wait();
    // The application reads the token as it starts, to show whether someone is signed in; the
    // keyring's own start-up is not the receiving's.
    (void)NetworkSettings::token();

    QObject owner;
    QElapsedTimer clock;
    clock.start();
    QProcess* sender = StorescuStudy::startSending(&owner, sendFolder, EndToEndGateway::aeTitle, listener.boundPort());
    if (!eventually([&] { return sender->state() == QProcess::NotRunning; }, std::chrono::minutes(5)))
        qFatal("storescu did not finish");
    StorescuStudy::expectSent(*sender);
    if (!eventually([&] { return gateway.images() == fileCount; }, std::chrono::minutes(5)))
        qFatal("%lld of %d files were imported", static_cast<long long>(gateway.images()), fileCount);
    std::printf("files_per_second=%.3f\n", filesPerSecond(clock));
    std::fflush(stdout);
    listener.stopListening();
    return 0;
}

// Files per second of one signed-out round in a process of its own.
double signedOutFilesPerSecond(const QString& bus, const QString& sendFolder, const QString& work)
{
    QProcess round;
    round.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    round.start(QCoreApplication::applicationFilePath(), {signedOutRound, bus, sendFolder, work});
    if (!round.waitForFinished(600000) || round.exitStatus() != QProcess::NormalExit || round.exitCode() != 0)
        qFatal("The signed-out round %s failed", qPrintable(bus));
    for (const QByteArray& line : round.readAllStandardOutput().split('\n')) {
        if (line.startsWith("files_per_second="))
            return line.mid(int(std::strlen("files_per_second="))).toDouble();
    }
    qFatal("The signed-out round %s gave no figure", qPrintable(bus));
}

double peakRssMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 5 && arguments[1] == signedOutRound)
        return runSignedOutRound(arguments[2], arguments[3], arguments[4]);
    QString whyNot;
    if (!PrivateNetworkNamespace::enter(&whyNot))
        std::printf("note: no private network namespace (%s); running on this machine's loopback\n", qPrintable(whyNot));
    // Orthanc listens on every interface: it runs only where nothing but loopback is up.
    const bool withOrthanc = OrthancPeer::networkIsPrivate();
    if (!withOrthanc)
        std::printf("note: Orthanc is left out, since this network is not private\n");

    QTemporaryDir work;
    const QString sendFolder = work.filePath(QStringLiteral("send"));
    QDir().mkpath(sendFolder);
    DicomFixture fixture = DicomFixture::grey16();
    fixture.rows = 512;
    fixture.columns = 512;
    for (int index = 0; index < fileCount; ++index) {
        fixture.sopInstanceUid.clear();
        fixture.writeTo(QStringLiteral("%1/image%2.dcm").arg(sendFolder).arg(index, 4, 10, QLatin1Char('0')));
    }
    const double fileMegabytes = QFileInfo(sendFolder + QStringLiteral("/image0000.dcm")).size() / 1e6;
    std::printf("%d files of %.2f MB each, sent with storescu over loopback; median of %d rounds\n", fileCount,
                fileMegabytes, rounds);

    const int senderCounts[] = {1, 4};
    const QString receivers[] = {QStringLiteral("gateway"), QStringLiteral("Orthanc"), QStringLiteral("storescp")};
    // Files per second by receiver and sender count, one value per round.
    std::map<std::pair<QString, int>, std::vector<double>> measured;
    std::vector<double> gatewayNagleSender;
    std::map<int, SenderFolders> foldersBySenders;
    for (const int senderCount : senderCounts)
        foldersBySenders[senderCount] =
            senderCount == 1 ? SenderFolders{sendFolder}
                             : splitBetween(sendFolder, senderCount, work.filePath(QStringLiteral("split%1").arg(senderCount)));
    int run = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const int senderCount : senderCounts) {
            const SenderFolders& folders = foldersBySenders[senderCount];
            // Each receiver starts with the previous one's writes on disk, and the order turns each round.
            for (int turn = 0; turn < 3; ++turn) {
                const QString& receiver = receivers[(turn + round) % 3];
                const QString scratch = work.filePath(QStringLiteral("run%1").arg(++run));
                QDir().mkpath(scratch);
                ::sync();
                double result = 0;
                if (receiver == QStringLiteral("gateway"))
                    result = gatewayFilesPerSecond(folders, scratch, true);
                else if (receiver == QStringLiteral("Orthanc") && withOrthanc)
                    result = orthancFilesPerSecond(folders);
                else if (receiver == QStringLiteral("storescp"))
                    result = storescpFilesPerSecond(folders, scratch);
                else
                    result = std::nan("");
                measured[{receiver, senderCount}].push_back(result);
                QDir(scratch).removeRecursively();
            }
        }
        const QString scratch = work.filePath(QStringLiteral("run%1").arg(++run));
        ::sync();
        gatewayNagleSender.push_back(gatewayFilesPerSecond({sendFolder}, scratch, false));
        QDir(scratch).removeRecursively();
    }

    std::printf("files/s        1 sender  4 senders\n");
    for (const QString& receiver : receivers)
        std::printf("%-12s %10.0f %10.0f\n", qPrintable(receiver), median(measured[{receiver, 1}]),
                    median(measured[{receiver, 4}]));
    std::printf("gateway, sender with Nagle's algorithm on: %.0f files/s\n", median(gatewayNagleSender));
    const auto ratio = [&](const QString& other, int senderCount) {
        return median(measured[{QStringLiteral("gateway"), senderCount}]) / median(measured[{other, senderCount}]);
    };
    std::printf("receive_vs_storescp_ratio=%.2f peak_rss_mb=%.0f\n", ratio(QStringLiteral("storescp"), 1),
                peakRssMegabytes());
    std::printf("receive_vs_orthanc_1=%.2f\n", ratio(QStringLiteral("Orthanc"), 1));
    std::printf("receive_vs_orthanc_4=%.2f\n", ratio(QStringLiteral("Orthanc"), 4));
    std::printf("receive_vs_storescp_4=%.2f\n", ratio(QStringLiteral("storescp"), 4));
    // One sender: each file waits for its own syncs before the next is sent.
    const double floorSeconds = SyncFloor::secondsPerFile(work.filePath(QStringLiteral("floor")),
                                                          QFileInfo(sendFolder + QStringLiteral("/image0000.dcm")).size(),
                                                          300, SyncFloor::Syncs::received);
    std::printf("sync floor, one sender: %.0f files/s (a file's fdatasync, rename and folder fsync, measured alone), "
                "the gateway at %.0f%% of it\n",
                1 / floorSeconds, 100 * floorSeconds * median(measured[{QStringLiteral("gateway"), 1}]));
    // Four senders: their syncs overlap, and the file system's journal commits them in turn. These
    // four writers measure the syncs alone; the listener's own writers can be quicker than they are,
    // so the gateway can pass their rate: a measurement, not a limit.
    const qsizetype fileBytes = QFileInfo(sendFolder + QStringLiteral("/image0000.dcm")).size();
    const double receivedFloor = SyncFloor::filesPerSecondAtOnce(work.filePath(QStringLiteral("floor4")), fileBytes, fileCount,
                                                                 SyncFloor::Syncs::received, 4);
    const double gateway4 = median(measured[{QStringLiteral("gateway"), 4}]);
    std::printf("sync floor, four senders: %.0f files/s (four writers at once, each a file's fdatasync, rename and "
                "folder fsync, measured alone), the gateway at %.0f%% of it; these four writers' rate against "
                "Orthanc's, measured, not a limit: %.2f\n",
                receivedFloor, 100 * gateway4 / receivedFloor, receivedFloor / median(measured[{QStringLiteral("Orthanc"), 4}]));
    // Each sender waits for a file's answer before it sends the next, so a file's turn is its syncs
    // and the rest of the exchange, whose time is at most what storescp's whole turn takes. The
    // listener overlaps the two (a file is checked while the disk writes its last bytes, and four
    // senders' exchanges run while others sync), so this sum is an estimate, not a limit: the
    // gateway may exceed it.
    const double storescp4 = median(measured[{QStringLiteral("storescp"), 4}]);
    const double turnEstimate = 1 / (1 / receivedFloor + 1 / storescp4);
    std::printf("with storescp's whole turn per file added to those syncs (the sender reading and sending, the "
                "receiver writing), as if the two never overlapped: %.0f files/s, the gateway at %.0f%% of it; "
                "receive_vs_orthanc_4 estimated without overlap %.2f\n",
                turnEstimate, 100 * gateway4 / turnEstimate, turnEstimate / median(measured[{QStringLiteral("Orthanc"), 4}]));

    // Signed out, each received file asks for an upload run, and each run for the token.
    std::vector<double> withoutBusRates, withBusRates;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool busless = (turn + round) % 2 == 0;
            const QString scratch = work.filePath(QStringLiteral("run%1").arg(++run));
            ::sync();
            const double rate = signedOutFilesPerSecond(busless ? withoutBus : withBus, sendFolder, scratch);
            (busless ? withoutBusRates : withBusRates).push_back(rate);
            QDir(scratch).removeRecursively();
        }
    }
    std::printf("the application object, signed out, one sender: %.0f files/s without a session bus, %.0f with one "
                "whose keyring holds no token\n",
                median(withoutBusRates), median(withBusRates));
    std::printf("receive_without_bus_vs_with=%.2f\n", median(withoutBusRates) / median(withBusRates));
    return 0;
}
