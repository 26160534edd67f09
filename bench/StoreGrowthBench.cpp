// What a store that has grown costs the receive path: the application object as the gateway makes it
// (its listener, the import of each file, the record counters and the storage figures, wired as the
// application wires them; no uploads, since no one is signed in) receives 1,000 files of about
// 0.5 MB from DCMTK's storescu over loopback, Nagle's algorithm off, into a store that already holds
// 100,000 images and into an empty one, the two taking turns; the median of the rounds' ratios. The
// full store is filled directly (records inserted, small files written), not through the listener. Also the time
// from making the application object to a listening listener at 100,000 images, and the database's
// whole check on its own.
#include "BrivelGateway/Shell/GatewayApplication.h"
#include "BrivelGateway/LocalStore/SqlValues.h"
#include "BrivelGateway/LocalStore/SyncState.h"
#include "BrivelGateway/Log/GatewayLogFileSink.h"
#include "BrivelGateway/Receive/StoreListenerService.h"
#include "KorUtils/PropertyWrappers/UserDefaults.h"
#include "bench/StorescuStudy.h"
#include "tests/e2e/EndToEndGateway.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Eventually.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int storedImages = 100000;
constexpr int imagesPerSeries = 100;
constexpr int fileCount = 1000;
constexpr int fileSide = 512;
constexpr int rounds = 5;

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

GatewayApplication::Options inFolder(const QString& folder, GatewayLogging& logger)
{
    const QDir root(folder);
    GatewayApplication::Options options;
    options.defaultsPath = root.filePath(QStringLiteral("defaults.json"));
    options.databasePath = root.filePath(QStringLiteral("data/BrivelGateway.sqlite"));
    options.storageRoot = root.filePath(QStringLiteral("Documents/Orlun Data"));
    options.logger = &logger;
    options.announceOnNetwork = false;
    options.uploads.token = [] { return std::optional<QString>(); };   // signed out: nothing is uploaded
    return options;
}

// A gateway set up once, its listener on a port of the system's choosing, bound to loopback.
void setUp(const QString& folder, GatewayLogging& logger)
{
    GatewayApplication application(inFolder(folder, logger));
    EndToEndGateway::writeCompletedSetup(application.settings(), 0);
    application.settings().listenerDestinationFolder = QDir(folder).filePath(QStringLiteral("Import"));
}

// 100,000 images of a year's studies, uploaded long ago, each with a small file of its own at the
// store's numbered place; the next place is written to the settings as the store does.
void fill(const QString& folder, GatewayLogging& logger)
{
    setUp(folder, logger);
    const GatewayApplication::Options options = inFolder(folder, logger);
    QElapsedTimer clock;
    clock.start();
    const QByteArray content(2048, 'd');
    for (int index = 0; index < storedImages; ++index) {
        const QString place = QStringLiteral("%1/%2/%3.dcm").arg(options.storageRoot).arg((index / 10000 + 1) * 10000).arg(index);
        if (index % 10000 == 0)
            QDir().mkpath(QFileInfo(place).absolutePath());
        const int descriptor = ::open(QFile::encodeName(place).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor < 0 || ::write(descriptor, content.constData(), content.size()) != content.size())
            qFatal("Cannot write a stored file");
        ::close(descriptor);
    }
    if (!UserDefaults(*options.defaultsPath).set(LocalStorageArea::dataFileIndexKey, qint64(storedImages)))
        qFatal("Cannot write the settings");

    SQLite::Database database(options.databasePath.toStdString(), SQLite::OPEN_READWRITE);
    SQLite::Transaction transaction(database);
    SQLite::Statement study(database, "INSERT INTO Study (pk, studyInstanceUID, name, modality, createDate, syncState) "
                                      "VALUES (?, ?, 'Doe^Jane', 'CT', ?, 1)");
    SQLite::Statement series(database, "INSERT INTO Series (pk, study, seriesInstanceUID, modality, createDate, "
                                       "numberOfFrames, syncState) VALUES (?, ?, ?, 'CT', ?, 1, 1)");
    SQLite::Statement image(database, R"sql(
        INSERT INTO DicomImage (series, sopInstanceUID, originalSopInstanceUID, frameID, instanceNumber, pathString,
                                fileExtension, createDate, uploadDate, numberOfFrames, numberOfSeries, syncState)
        VALUES (?, ?, ?, 0, ?, ?, 'dcm', ?, ?, 1, 1, 1))sql");
    std::mt19937 random(47);
    const double now = SqlValues::seconds(QDateTime::currentDateTimeUtc());
    double seriesDate = 0;
    for (int index = 0; index < storedImages; ++index) {
        const int seriesKey = index / imagesPerSeries + 1;
        if (index % imagesPerSeries == 0) {
            seriesDate = now - 86400.0 * (1 + random() % 365);
            const std::string uid = "1.2.826.0.1.3680043.47." + std::to_string(seriesKey);
            study.bind(1, seriesKey);
            study.bind(2, uid);
            study.bind(3, seriesDate);
            study.exec();
            study.reset();
            series.bind(1, seriesKey);
            series.bind(2, seriesKey);
            series.bind(3, uid + ".10");
            series.bind(4, seriesDate);
            series.exec();
            series.reset();
        }
        const std::string sop = "1.2.826.0.1.3680043.47." + std::to_string(seriesKey) + ".1." + std::to_string(index);
        image.bind(1, seriesKey);
        image.bind(2, sop + "0");
        image.bind(3, sop);
        image.bind(4, index % imagesPerSeries + 1);
        image.bind(5, QStringLiteral("%1/%2.dcm").arg((index / 10000 + 1) * 10000).arg(index).toStdString());
        image.bind(6, seriesDate + index % imagesPerSeries);
        image.bind(7, seriesDate + 3600);
        image.exec();
        image.reset();
    }
    transaction.commit();
    say(QStringLiteral("filled a store with %1 images in %2 s").arg(storedImages).arg(clock.elapsed() / 1000.0, 0, 'f', 1));
}

double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop until the predicate holds; gives up after a while.
void waitUntil(const std::function<bool()>& predicate, const char* what)
{
    if (!eventually(predicate, std::chrono::minutes(5)))
        qFatal("Timed out waiting for %s", what);
}

struct Received {
    double acknowledgedSeconds = 0;   // storescu done: the last file acknowledged
    double importedSeconds = 0;       // every file imported and counted
    double processorSecondsPerFile = 0;
};

// The application object receives the folder's files; it is made and left settled (clean-up done,
// counters and storage measured) before the clock starts.
Received receive(const QString& folder, const QString& sendFolder, GatewayLogging& logger)
{
    GatewayApplication application(inFolder(folder, logger));
    StoreListenerService& listener = application.store().listenerService();
    listener.setBindAddress(QStringLiteral("127.0.0.1"));
    awaitTask(application.store().startListenerAndWait(5));
    application.startupCleanupDone().wait();
    RecordCounters& counters = *application.appState().counters();
    StorageUsage& storage = *application.appState().storageUsage();
    const qint64 before = application.database().totalCounts().images;
    // The first measurement of the storage folder is done once the free space is known.
    waitUntil([&] { return counters.receivedImagesCount() == before && storage.availableBytes() > 0; }, "the start to settle");
    const qint64 usedBefore = storage.usedBytes();

    Received received;
    QObject owner;
    const double processorBefore = processorSeconds();
    QElapsedTimer clock;
    clock.start();
    QProcess* sender = StorescuStudy::startSending(&owner, sendFolder, EndToEndGateway::aeTitle, listener.boundPort());
    waitUntil([&] { return sender->state() == QProcess::NotRunning; }, "storescu");
    received.acknowledgedSeconds = clock.nsecsElapsed() / 1e9;
    StorescuStudy::expectSent(*sender);
    waitUntil([&] { return counters.receivedImagesCount() == before + fileCount && storage.usedBytes() > usedBefore; },
              "the imports");
    received.importedSeconds = clock.nsecsElapsed() / 1e9;
    received.processorSecondsPerFile = (processorSeconds() - processorBefore) / fileCount;
    if (application.database().totalCounts().images != before + fileCount)
        qFatal("Not every file was imported");
    return received;
}

// From making the application object to its listener accepting, as a start of the gateway does;
// made is set to the part until the application object is made.
double startupToListen(const QString& folder, GatewayLogging& logger, double* made = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    GatewayApplication application(inFolder(folder, logger));
    if (made)
        *made = clock.nsecsElapsed() / 1e9;
    application.store().listenerService().setBindAddress(QStringLiteral("127.0.0.1"));
    awaitTask(application.store().startListenerAndWait(5));
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (!application.store().listenerService().isListening())
        qFatal("The listener did not start");
    application.startupCleanupDone().wait();
    return seconds;
}

// Asks the system to drop the cached pages of the database's files (what a cold start reads most).
void evictDatabase(const QString& folder)
{
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const QByteArray path = QFile::encodeName(QDir(folder).filePath(QStringLiteral("data/BrivelGateway.sqlite") + QLatin1StringView(suffix)));
        const int descriptor = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            continue;
        ::fdatasync(descriptor);
        ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
        ::close(descriptor);
    }
}

double quickCheckSeconds(const QString& folder)
{
    SQLite::Database database(QDir(folder).filePath(QStringLiteral("data/BrivelGateway.sqlite")).toStdString(), SQLite::OPEN_READONLY);
    QElapsedTimer clock;
    clock.start();
    const std::string verdict = database.execAndGet("PRAGMA quick_check").getString();
    if (verdict != "ok")
        qFatal("quick_check: %s", verdict.c_str());
    return clock.nsecsElapsed() / 1e9;
}

// What each change of the records used to cost at this size: a walk of the storage folder for its
// size, and the eight counts taken afresh.
void sayFullMeasurements(const QString& folder, GatewayLogging& logger)
{
    const GatewayApplication::Options options = inFolder(folder, logger);
    QElapsedTimer clock;
    clock.start();
    const qint64 used = StorageUsage::measureUsedBytes(options.storageRoot);
    const double walk = clock.nsecsElapsed() / 1e9;
    SQLite::Database database(options.databasePath.toStdString(), SQLite::OPEN_READONLY);
    clock.restart();
    qint64 counted = 0;
    for (const char* table : {"Study", "Series", "DicomImage"}) {
        counted += database.execAndGet(std::string("SELECT count(*) FROM ") + table + " WHERE " + SyncStates::pendingCondition).getInt64();
        counted += database.execAndGet(std::string("SELECT count(*) FROM ") + table).getInt64();
    }
    counted += database.execAndGet("SELECT count(*) FROM DicomImage WHERE syncState = 1").getInt64();
    counted += database.execAndGet("SELECT count(*) FROM DicomImage WHERE syncState = 2").getInt64();
    const double count = clock.nsecsElapsed() / 1e9;
    say(QStringLiteral("at %1 images, a walk of the storage folder (%2 MB) takes %3 s and counting the records afresh "
                       "%4 s (%5): the cost per change of the records before they were kept up to date")
            .arg(storedImages)
            .arg(used / 1e6, 0, 'f', 0)
            .arg(walk, 0, 'f', 3)
            .arg(count, 0, 'f', 3)
            .arg(counted));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    // The application's own settings, logs and data folders go to a folder of the run's own.
    QTemporaryDir work;
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        ::setenv(variable, QFile::encodeName(work.filePath(QString::fromLatin1(variable))).constData(), 1);
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("BrivelGateway"));
    GatewayLogger logger(std::make_unique<GatewayLogFileSink>(GatewayLogFileSink::defaultMaxFileSizeBytes));

    const QString full = work.filePath(QStringLiteral("full"));
    fill(full, logger);
    sayFullMeasurements(full, logger);
    const QString sendFolder = work.filePath(QStringLiteral("send"));
    say(QStringLiteral("%1 files of %2 x %2 pixels a round, one storescu; %3 rounds").arg(fileCount).arg(fileSide).arg(rounds));

    std::vector<double> ratios, acknowledgedRatios, emptyLags, fullLags, emptyCpu, fullCpu;
    for (int round = 0; round < rounds; ++round) {
        StorescuStudy::write(QStringLiteral("%1/%2").arg(sendFolder).arg(round), fileCount, fileSide);
        const QString empty = work.filePath(QStringLiteral("empty-%1").arg(round));
        setUp(empty, logger);
        const QString files = QStringLiteral("%1/%2").arg(sendFolder).arg(round);
        Received ofEmpty, ofFull;
        // The two take turns going first.
        for (int turn = 0; turn < 2; ++turn) {
            ::sync();
            if ((turn + round) % 2 == 0)
                ofEmpty = receive(empty, files, logger);
            else
                ofFull = receive(full, files, logger);
        }
        say(QStringLiteral("round %1: empty %2 files/s imported (%3 acknowledged), lag %4 s, %5 ms processor a file; "
                           "full %6 files/s imported (%7 acknowledged), lag %8 s, %9 ms processor a file")
                .arg(round + 1)
                .arg(fileCount / ofEmpty.importedSeconds, 0, 'f', 0)
                .arg(fileCount / ofEmpty.acknowledgedSeconds, 0, 'f', 0)
                .arg(ofEmpty.importedSeconds - ofEmpty.acknowledgedSeconds, 0, 'f', 2)
                .arg(ofEmpty.processorSecondsPerFile * 1000, 0, 'f', 2)
                .arg(fileCount / ofFull.importedSeconds, 0, 'f', 0)
                .arg(fileCount / ofFull.acknowledgedSeconds, 0, 'f', 0)
                .arg(ofFull.importedSeconds - ofFull.acknowledgedSeconds, 0, 'f', 2)
                .arg(ofFull.processorSecondsPerFile * 1000, 0, 'f', 2));
        // Each round's two runs are back to back: their ratio leaves out what the machine did between rounds.
        ratios.push_back(ofEmpty.importedSeconds / ofFull.importedSeconds);
        acknowledgedRatios.push_back(ofEmpty.acknowledgedSeconds / ofFull.acknowledgedSeconds);
        emptyLags.push_back(ofEmpty.importedSeconds - ofEmpty.acknowledgedSeconds);
        fullLags.push_back(ofFull.importedSeconds - ofFull.acknowledgedSeconds);
        emptyCpu.push_back(ofEmpty.processorSecondsPerFile);
        fullCpu.push_back(ofFull.processorSecondsPerFile);
        QDir(empty).removeRecursively();
    }

    const QString empty = work.filePath(QStringLiteral("empty"));
    setUp(empty, logger);
    startupToListen(full, logger);   // the cache warmed by the start before
    std::vector<double> warm, warmMade, evicted, checks, ofEmpty;
    for (int round = 0; round < rounds; ++round) {
        ofEmpty.push_back(startupToListen(empty, logger));
        double made = 0;
        warm.push_back(startupToListen(full, logger, &made));
        warmMade.push_back(made);
        evictDatabase(full);
        evicted.push_back(startupToListen(full, logger));
        checks.push_back(quickCheckSeconds(full));
    }
    say(QStringLiteral("a truly cold start (no file of the store cached) cannot be had here: dropping the system's caches "
                       "needs root. Measured instead: the database's files evicted from the cache (posix_fadvise), "
                       "the storage folder's entries still cached."));
    std::printf("receive_full_vs_empty=%.2f (acknowledged only: %.2f; processor per file %.2f ms empty, %.2f ms full)\n",
                median(ratios), median(acknowledgedRatios),
                median(emptyCpu) * 1000, median(fullCpu) * 1000);
    std::printf("import_lag_s=%.2f (empty store: %.2f)\n", median(fullLags), median(emptyLags));
    std::printf("startup_to_listen_s=%.3f warm, %.3f with the database evicted (at %d images; %.3f of it making the "
                "application object; an empty store: %.3f)\n",
                median(warm), median(evicted), storedImages, median(warmMade), median(ofEmpty));
    std::printf("quick_check_s=%.3f\n", median(checks));
    std::fflush(stdout);   // before the folders of the run are removed, which takes a while
    return 0;
}
