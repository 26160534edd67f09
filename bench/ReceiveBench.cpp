// Files per second received over loopback: 1,000 files of about 0.5 MB sent by DCMTK's storescu
// to our listener and to DCMTK's storescp, both writing to disk, with Nagle's algorithm off on
// every side. Also the listener with a sender that keeps Nagle on, and our peak memory.
#include "BrivelGateway/LocalStore/DBService.h"
#include "BrivelGateway/LocalStore/DicomDB.h"
#include "BrivelGateway/LocalStore/LocalStorageArea.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "KorDCMNetwork/DCMTKStoreSCP.h"
#include "KorUtils/PropertyWrappers/UserDefaults.h"
#include "bench/InetdStorescp.h"
#include "tests/support/DicomFixture.h"
#include "tests/support/PrivateNetworkNamespace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int fileCount = 1000;
constexpr int rounds = 4;
const QString benchTitle = QStringLiteral("BRIVEL_BENCH");

// What happens to each received file after the listener reported it; runs on a worker pool, as
// the gateway's import does. The gateway's import goes here; by default the file simply stays.
using ReceiveStep = std::function<void(const QString& path)>;

// storescu with Nagle's algorithm on or off (DCMTK's tools read TCP_NODELAY).
void startSender(QProcess& sender, const QString& folder, const QString& calledTitle, qint32 port, bool noDelay)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TCP_NODELAY"), noDelay ? QStringLiteral("1") : QStringLiteral("0"));
    sender.setProcessEnvironment(environment);
    sender.setProcessChannelMode(QProcess::MergedChannels);
    sender.start(QStringLiteral("storescu"), {QStringLiteral("-aet"), QStringLiteral("BENCH_SENDER"), QStringLiteral("-aec"),
                                              calledTitle, QStringLiteral("-R"), QStringLiteral("+sd"),
                                              QStringLiteral("127.0.0.1"), QString::number(port), folder});
}

bool sent(QProcess& sender)
{
    if (!sender.waitForFinished(240000) || sender.exitCode() != 0) {
        std::fprintf(stderr, "storescu failed: %s\n", sender.readAll().constData());
        return false;
    }
    return true;
}

double oursFilesPerSecond(const QString& sendFolder, const QString& incoming, bool senderNoDelay,
                          const ReceiveStep& receiveStep)
{
    std::mutex mutex;
    std::condition_variable changed;
    int done = 0;
    QThreadPool steps;
    DCMTKStoreSCP listener;
    DCMTKStoreSCP::Callbacks callbacks;
    callbacks.progress = [&](QString, QString path, QString, double) {
        steps.start([&, path] {
            if (receiveStep)
                receiveStep(path);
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
    options.incomingPath = incoming;
    if (listener.startListening(options, std::move(callbacks)) != DCMTKStoreSCP::started)
        qFatal("The listener did not start: %s", qPrintable(listener.lastError()));
    const qint32 port = listener.boundPort();

    QElapsedTimer clock;
    clock.start();
    QProcess sender;
    startSender(sender, sendFolder, benchTitle, port, senderNoDelay);
    if (!sent(sender))
        return 0;
    std::unique_lock lock(mutex);
    if (!changed.wait_for(lock, std::chrono::minutes(2), [&] { return done == fileCount; }))
        qFatal("Only %d of %d files were reported", done, fileCount);
    return fileCount / (clock.nsecsElapsed() / 1e9);
}

// storescp starts once the sender has connected, so its start-up counts in its time.
double storescpFilesPerSecond(const QString& sendFolder, const QString& output)
{
    QDir().mkpath(output);
    InetdStorescp receiver;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TCP_NODELAY"), QStringLiteral("1"));
    QElapsedTimer clock;
    clock.start();
    QProcess sender;
    startSender(sender, sendFolder, QStringLiteral("STORESCP"), receiver.port(), true);
    receiver.serve({QStringLiteral("-aet"), QStringLiteral("STORESCP"), QStringLiteral("--max-pdu"), QStringLiteral("131072"),
                    QStringLiteral("--bit-preserving"), QStringLiteral("--output-directory"), output},
                   environment);
    const bool done = sent(sender);
    const double seconds = clock.nsecsElapsed() / 1e9;
    const qsizetype stored = QDir(output).entryList(QDir::Files).size();
    if (!done || stored != fileCount)
        qFatal("storescp stored %lld of %d files", static_cast<long long>(stored), fileCount);
    return fileCount / seconds;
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
    std::printf("%d files of %.2f MB each, sent with storescu over loopback; best of %d rounds\n", fileCount,
                fileMegabytes, rounds);

    // Each received file goes through the gateway's import into a store of its own, as the
    // listener service does, and its incoming copy is removed afterwards.
    UserDefaults defaults(work.filePath(QStringLiteral("defaults.json")));
    NotificationCenter notifications;
    LocalStorageArea storage(work.filePath(QStringLiteral("Orlun Data")), defaults);
    DicomDB store(work.filePath(QStringLiteral("BrivelGateway.sqlite")), storage, notifications);
    DBService dbService(store);
    const ReceiveStep receiveStep = [&dbService](const QString& path) {
        dbService.importFile(path, DBServiceProtocol::SourceUse::handOver);
        QFile::remove(path);
    };
    double ours = 0;
    double reference = 0;
    double oursNagleSender = 0;
    for (int round = 0; round < rounds; ++round) {
        const QString oursFolder = work.filePath(QStringLiteral("ours%1").arg(round));
        const QString referenceFolder = work.filePath(QStringLiteral("storescp%1").arg(round));
        const QString nagleFolder = work.filePath(QStringLiteral("nagle%1").arg(round));
        // Each run starts with the previous one's writes on disk, and the order alternates.
        const auto measureOurs = [&] {
            ::sync();
            ours = std::max(ours, oursFilesPerSecond(sendFolder, oursFolder, true, receiveStep));
        };
        const auto measureReference = [&] {
            ::sync();
            reference = std::max(reference, storescpFilesPerSecond(sendFolder, referenceFolder));
        };
        if (round % 2 == 0) {
            measureOurs();
            measureReference();
        } else {
            measureReference();
            measureOurs();
        }
        ::sync();
        oursNagleSender = std::max(oursNagleSender, oursFilesPerSecond(sendFolder, nagleFolder, false, receiveStep));
        for (const QString& folder : {oursFolder, referenceFolder, nagleFolder})
            QDir(folder).removeRecursively();
    }

    std::printf("listener:  %.0f files/s\n", ours);
    std::printf("storescp:  %.0f files/s\n", reference);
    std::printf("listener, sender with Nagle's algorithm on:  %.0f files/s\n", oursNagleSender);
    std::printf("receive_vs_storescp_ratio=%.2f peak_rss_mb=%.0f\n", ours / reference, peakRssMegabytes());
    return 0;
}
