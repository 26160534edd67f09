// How long one pending-upload fetch and one batch of recorded outcomes take with a large store.
#include "BrivelGateway/LocalStore/DicomDB.h"
#include "BrivelGateway/LocalStore/LocalStorageArea.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "KorUtils/PropertyWrappers/UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The seeding loops below make 100 × 10 × 100 = 100,000 image rows by themselves; this constant is
// only printed, so changing it does not change the store.
constexpr int pendingImages = 100000;
constexpr int rounds = 20;

// Sorts a copy and takes the element at size / 2, which needs at least one value; with 20 rounds
// that is index 10, the upper of the two middle values.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    NotificationCenter notifications;
    LocalStorageArea storage(dir.filePath(QStringLiteral("Orlun Data")), defaults);
    DicomDB db(dir.filePath(QStringLiteral("BrivelGateway.sqlite")), storage, notifications);

    // 100 studies of 10 series of 100 single-frame images, all waiting.
    db.perform([](SQLite::Database& database) {
        // All 100,000 inserts share one transaction, so the seeding commits once rather than once
        // per row.
        SQLite::Transaction transaction(database);
        SQLite::Statement study(database, "INSERT INTO Study (studyInstanceUID, syncState, createDate) VALUES (?, 0, ?)");
        SQLite::Statement series(database, "INSERT INTO Series (study, seriesInstanceUID, syncState) VALUES (?, ?, 0)");
        SQLite::Statement image(database, "INSERT INTO DicomImage (series, sopInstanceUID, pathString, frameID, syncState, "
                                          "createDate) VALUES (?, ?, ?, 0, 0, ?)");
        int next = 0;
        for (int s = 0; s < 100; ++s) {
            study.bind(1, "1.2." + std::to_string(s));
            study.bind(2, 1.7e9);
            study.exec();
            // Each statement is reset after exec so it can be bound and run again; the row id read
            // next becomes the parent key of the rows below it.
            study.reset();
            const int64_t studyKey = database.getLastInsertRowid();
            for (int r = 0; r < 10; ++r) {
                series.bind(1, studyKey);
                series.bind(2, "1.2." + std::to_string(s) + "." + std::to_string(r) + "0");
                series.exec();
                series.reset();
                const int64_t seriesKey = database.getLastInsertRowid();
                for (int i = 0; i < 100; ++i, ++next) {
                    image.bind(1, seriesKey);
                    image.bind(2, "1.3." + std::to_string(next) + "0");
                    // Groups files in folders of 10,000: for next = 12345, 12345 / 10000 * 10000 +
                    // 10000 = 20000, giving "20000/12345.dcm".
                    image.bind(3, std::to_string(next / 10000 * 10000 + 10000) + "/" + std::to_string(next) + ".dcm");
                    // Each image gets its own createDate, rising with its insertion order.
                    image.bind(4, 1.7e9 + next);
                    image.exec();
                    image.reset();
                }
            }
        }
        transaction.commit();
    });

    std::vector<double> fetches;
    std::vector<double> records;
    QElapsedTimer timer;
    for (int round = 0; round < rounds; ++round) {
        // The fetch and the recording of outcomes are timed separately, so each median covers one
        // step.
        timer.start();
        const QList<PendingImageUpload> uploads = db.fetchPendingUploads(8);
        // nsecsElapsed() / 1e6 gives milliseconds with a fraction.
        fetches.push_back(timer.nsecsElapsed() / 1e6);
        // A fetch returning fewer than 8 ends the run with status 1 and prints no figures.
        if (uploads.size() != 8) {
            std::fprintf(stderr, "expected 8 pending files, got %lld\n", static_cast<long long>(uploads.size()));
            return 1;
        }
        timer.start();
        // Each round times recording all 8 fetched uploads as successful together, not one upload.
        for (const PendingImageUpload& upload : uploads)
            db.markUploadResults(upload.imageObjectIDs, upload.storagePath, true);
        records.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("pending_images=%d rounds=%d\n", pendingImages, rounds);
    std::printf("fetch_ms=%.3f record_ms=%.3f\n", median(fetches), median(records));
    return 0;
}
