// Files per second received over loopback: 1,000 files of about 0.5 MB sent by DCMTK's storescu, from
// one sender and from four at once, Nagle's algorithm off on every side, to three receivers:
// - the gateway: our listener, which tells the sender a file is stored once it is synced to disk,
//   and the import of each file into a store of its own, as the listener service does;
// - Orthanc as installed (its own defaults: it syncs each file before it answers, SQLite index);
// - DCMTK's storescp, which writes files and syncs nothing.
// The receivers take turns within each round; each figure is the median of the rounds. Also the
// gateway with a sender that keeps Nagle on, and our peak memory. Last, what the disk's syncs alone
// allow: the same syncs in the same order for one sender, and for four writers at once.
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/LocalStore/DBService.h"
#include "BrivelGateway/LocalStore/DicomDB.h"
#include "BrivelGateway/LocalStore/LocalStorageArea.h"
#include "BrivelGateway/Receive/StoreListenerService.h"
#include "KorDCMNetwork/DCMTKStoreSCP.h"
#include "KorUtils/PropertyWrappers/UserDefaults.h"
#include "bench/InetdStorescp.h"
#include "bench/SyncFloor.h"
#include "tests/support/DicomFixture.h"
#include "tests/support/OrthancPeer.h"
#include "tests/support/PrivateNetworkNamespace.h"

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
    std::printf("sync floor, one sender: %.0f files/s (a file's fdatasync, rename and folder fsync alone); "
                "its share of the gateway's time: %.0f%%\n",
                1 / floorSeconds, 100 * floorSeconds * median(measured[{QStringLiteral("gateway"), 1}]));
    // Four senders: their syncs overlap, and the file system's journal commits them in turn.
    const qsizetype fileBytes = QFileInfo(sendFolder + QStringLiteral("/image0000.dcm")).size();
    const double receivedFloor = SyncFloor::filesPerSecondAtOnce(work.filePath(QStringLiteral("floor4")), fileBytes, fileCount,
                                                                 SyncFloor::Syncs::received, 4);
    const double gateway4 = median(measured[{QStringLiteral("gateway"), 4}]);
    std::printf("sync floor, four senders: %.0f files/s (four writers at once, each a file's fdatasync, rename and "
                "folder fsync); its share of the gateway's time: %.0f%%; these syncs alone allow "
                "receive_vs_orthanc_4 of at most %.2f\n",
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
    return 0;
}
