// Whether the cost of importing a file grows with the store or with its series, and how many 0.5 MB
// files are imported per second; with what the disk's syncs alone cost an import.
#include "BrivelGateway/LocalStore/DBService.h"
#include "BrivelGateway/LocalStore/DicomDB.h"
#include "BrivelGateway/LocalStore/LocalStorageArea.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "KorUtils/PropertyWrappers/UserDefaults.h"
#include "bench/SyncFloor.h"
#include "tests/support/DicomFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Store {
    explicit Store(const QString& folder)
        : defaults(folder + QStringLiteral("/defaults.json")),
          storage(folder + QStringLiteral("/Orlun Data"), defaults),
          db(folder + QStringLiteral("/BrivelGateway.sqlite"), storage, notifications),
          service(db)
    {
    }
    UserDefaults defaults;
    NotificationCenter notifications;
    LocalStorageArea storage;
    DicomDB db;
    DBService service;
};

// The bytes of one file with fixed-length placeholder UIDs, so copies differ only in their UIDs.
const QByteArray studyMark = "1.2.826.0.1.3680043.2.1125.1.10000000";
const QByteArray seriesMark = "1.2.826.0.1.3680043.2.1125.2.10000000";
const QByteArray instanceMark = "1.2.826.0.1.3680043.2.1125.3.10000000";

QByteArray templateBytes(DicomFixture shape, const QString& scratch)
{
    shape.studyInstanceUid = QString::fromLatin1(studyMark);
    shape.seriesInstanceUid = QString::fromLatin1(seriesMark);
    shape.sopInstanceUid = QString::fromLatin1(instanceMark);
    const QString path = scratch + QStringLiteral("/template.dcm");
    shape.writeTo(path);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QByteArray withNumber(const QByteArray& mark, int number)
{
    return mark.left(mark.size() - 8) + QByteArray::number(10000000 + number);
}

// Milliseconds per import over a block of files, written just before they are imported. Every
// imagesPerSeries files form a series, every ten series a study.
double importBlock(Store& store, const QString& scratch, int first, int count, const QByteArray& shape,
                   int imagesPerSeries = 100)
{
    QStringList files;
    for (int i = first; i < first + count; ++i) {
        QByteArray bytes = shape;
        bytes.replace(studyMark, withNumber(studyMark, i / (imagesPerSeries * 10)));
        bytes.replace(seriesMark, withNumber(seriesMark, i / imagesPerSeries));
        bytes.replace(instanceMark, withNumber(instanceMark, i));
        files << scratch + QStringLiteral("/in%1.dcm").arg(i);
        QFile file(files.last());
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    QElapsedTimer timer;
    timer.start();
    for (const QString& file : files) {
        store.service.importFile(file);
        QFile::remove(file);
    }
    return timer.nsecsElapsed() / 1e6 / count;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const int total = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int seriesSize = argc > 2 ? std::atoi(argv[2]) : 100000;
    const int block = 1000;

    QTemporaryDir scaling;
    Store small(scaling.path());
    const QByteArray tiny = templateBytes(DicomFixture::grey16(), scaling.path());
    double first = 0;
    double last = 0;
    for (int done = 0; done < total; done += block) {
        const double perImport = importBlock(small, scaling.path(), done, block, tiny);
        if (done == 0)
            first = perImport;
        last = perImport;
        if ((done / block) % 10 == 0)
            std::printf("images=%d ms_per_import=%.3f\n", done + block, perImport);
        std::fflush(stdout);
    }

    QTemporaryDir large;
    Store big(large.path());
    DicomFixture halfMegabyte = DicomFixture::grey16();
    halfMegabyte.rows = 512;
    halfMegabyte.columns = 512;   // 512 x 512 x 2 bytes
    const double perLarge = importBlock(big, large.path(), 0, 2000, templateBytes(halfMegabyte, large.path()));

    std::printf("first_ms=%.3f last_ms=%.3f large_ms=%.3f\n", first, last, perLarge);
    std::printf("import_last_vs_first=%.2f imports_per_s=%.0f\n", last / first, 1000.0 / perLarge);
    std::fflush(stdout);

    // One series that grows to seriesSize images: the cost of an import must not follow its size. Its
    // last thousands are timed in turn with the first thousand of a new, empty store, so both meet the
    // same load of a shared machine; the median of each is compared.
    QTemporaryDir oneSeries;
    Store series(oneSeries.path());
    const int lastBlocks = 3;
    double seriesFirst = 0;
    int done = 0;
    for (; done < seriesSize - lastBlocks * block; done += block) {
        const double perImport = importBlock(series, oneSeries.path(), done, block, tiny, seriesSize);
        if (done == 0)
            seriesFirst = perImport;
    }
    std::vector<double> lastRounds;
    std::vector<double> emptyRounds;
    for (int round = 0; round < lastBlocks; ++round, done += block) {
        lastRounds.push_back(importBlock(series, oneSeries.path(), done, block, tiny, seriesSize));
        QTemporaryDir fresh;
        Store empty(fresh.path());
        emptyRounds.push_back(importBlock(empty, fresh.path(), 0, block, tiny, seriesSize));
        std::printf("round %d: last thousand %.3f ms, an empty store's first thousand %.3f ms\n", round + 1,
                    lastRounds.back(), emptyRounds.back());
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const double seriesLast = median(lastRounds);
    const double emptyFirst = median(emptyRounds);
    std::printf("series_images=%d series_first_ms=%.3f (at the run's start) empty_first_ms=%.3f series_last_ms=%.3f\n",
                seriesSize, seriesFirst, emptyFirst, seriesLast);
    // Each import here is committed alone: the database's log and the storage folder are synced for it.
    const double syncMs = SyncFloor::secondsPerFile(oneSeries.filePath(QStringLiteral("floor")), 0, 300, SyncFloor::Syncs::recorded) * 1000;
    std::printf("sync_floor_ms=%.3f (an fdatasync of the log and an fsync of a folder, alone), sync share of the last "
                "thousand: %.0f%%\n",
                syncMs, 100 * syncMs / seriesLast);
    std::printf("series_last_vs_first=%.2f\n", seriesLast / emptyFirst);
    return 0;
}
