// How long the local studies window takes to load a large store into its view model, and one search
// keystroke over the loaded rows, beside the sqlite3 shell running the same snapshot query.
#include "BrivelGateway/App/GatewayAlerts.h"
#include "BrivelGateway/App/GatewayAppState.h"
#include "BrivelGateway/Browsers/BrivelGatewayLocalStudyTableViewModel.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/LocalStore/DicomDB.h"
#include "BrivelGateway/LocalStore/LocalStorageArea.h"
#include "KorUtils/PropertyWrappers/UserDefaults.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// With the counts below: 10,000 studies × 2 series × 5 images.
constexpr int studies = 10000;
constexpr int seriesPerStudy = 2;
constexpr int imagesPerSeries = 5;   // 100,000 images in all
// Timed rounds for the sqlite3 query and for the view model's load; the load also runs one extra,
// untimed round first.
constexpr int rounds = 5;

// The snapshot query of the local studies, as the store runs it.
const char* const snapshotQuery = R"sql(
    SELECT st.pk, st.studyInstanceUID, st.name, st.id, st.modality, st.studyName, st.accessionNumber,
           st.acquisitionDate, count(i.pk), total(i.syncState = 1), total(i.syncState = 3),
           total(i.syncState = 2)
    FROM Study st LEFT JOIN Series s ON s.study = st.pk LEFT JOIN DicomImage i ON i.series = s.pk
    GROUP BY st.pk ORDER BY st.acquisitionDate DESC, st.createDate DESC, st.pk DESC;)sql";

// Takes the vector by value, so sorting leaves the caller's order alone. It needs at least one
// value and picks the upper middle: 5 values give index 2, and the 40 keystroke times give index
// 20.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// All 130,000 rows go in under one transaction with three prepared statements, each bound, run and
// reset per row. The Transaction rolls back on destruction if an exception escapes before commit.
void fill(DicomDB& db)
{
    static const char* const modalities[] = {"CT", "MR", "CR", "US", "MG", "DX", "PT", "NM"};
    static const char* const families[] = {"Moreau", "Okafor", "Lindqvist", "Tanaka", "Novak", "Garcia", "Schmidt", "Kowalski"};
    db.perform([](SQLite::Database& database) {
        SQLite::Transaction transaction(database);
        SQLite::Statement study(database, "INSERT INTO Study (studyInstanceUID, name, id, modality, studyName, accessionNumber, "
                                          "acquisitionDate, createDate, syncState) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)");
        SQLite::Statement series(database, "INSERT INTO Series (study, seriesInstanceUID, seriesNumber, syncState) VALUES (?, ?, ?, 0)");
        SQLite::Statement image(database, "INSERT INTO DicomImage (series, sopInstanceUID, pathString, frameID, syncState, "
                                          "createDate) VALUES (?, ?, ?, 0, ?, ?)");
        int next = 0;
        for (int s = 0; s < studies; ++s) {
            // Series and image UIDs extend this one. For study 7, series r=0 is "<uid>.10" and its
            // image i=3 is "<uid>.1.30".
            const std::string uid = "1.2.826.0.1.3680043." + std::to_string(s);
            study.bind(1, uid);
            // Family and modality both come from s % 8, so they repeat together every 8 studies.
            // For example, s=10 gives "Lindqvist^Patient 10", modality CR and study name "CR study
            // 10".
            study.bind(2, std::string(families[s % 8]) + "^Patient " + std::to_string(s));
            study.bind(3, "MRN-" + std::to_string(100000 + s));
            study.bind(4, modalities[s % 8]);
            study.bind(5, std::string(modalities[s % 8]) + " study " + std::to_string(s % 97));
            study.bind(6, "ACC-" + std::to_string(500000 + s));
            // Acquisition dates step by an hour and repeat every 3000 studies, so many studies
            // share one. The snapshot's ORDER BY then falls back on createDate, which is unique
            // here (1.7e9 + s).
            study.bind(7, 1.7e9 + (s % 3000) * 3600.0);
            study.bind(8, 1.7e9 + s);
            study.exec();
            study.reset();
            // The row id of the Study just inserted, used as the foreign key of its series; the
            // same is done for each series' images.
            const int64_t studyKey = database.getLastInsertRowid();
            for (int r = 0; r < seriesPerStudy; ++r) {
                series.bind(1, studyKey);
                series.bind(2, uid + "." + std::to_string(r + 1) + "0");
                series.bind(3, r + 1);
                series.exec();
                series.reset();
                const int64_t seriesKey = database.getLastInsertRowid();
                for (int i = 0; i < imagesPerSeries; ++i, ++next) {
                    image.bind(1, seriesKey);
                    image.bind(2, uid + "." + std::to_string(r + 1) + "." + std::to_string(i) + "0");
                    // Groups images into folders of 10,000: next=12345 gives "20000/12345.dcm".
                    image.bind(3, std::to_string(next / 10000 * 10000 + 10000) + "/" + std::to_string(next) + ".dcm");
                    // The sync state is set per study from s % 4 (0→1, 1→0, 2→2, 3→3), so every
                    // image of a study shares one state and each state covers a quarter of the
                    // studies.
                    image.bind(4, s % 4 == 0 ? 1 : (s % 4 == 1 ? 0 : (s % 4 == 2 ? 2 : 3)));
                    image.bind(5, 1.7e9 + next);
                    image.exec();
                    image.reset();
                }
            }
        }
        transaction.commit();
    });
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    NotificationCenter notifications;
    LocalStorageArea storage(dir.filePath(QStringLiteral("Orlun Data")), defaults);
    const QString databasePath = dir.filePath(QStringLiteral("BrivelGateway.sqlite"));
    DicomDB db(databasePath, storage, notifications);
    fill(db);
    GatewayAppState state(db, notifications);
    const LocalBrowserServices services{db, state, notifications, GatewayAlerts::standard()};

    std::vector<double> sqliteTimes;
    // Each round times the whole sqlite3 process, including its start, with its output discarded.
    // A failure or a run over 60 s ends the program with status 1.
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        QProcess sqlite;
        sqlite.setStandardOutputFile(QProcess::nullDevice());
        sqlite.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), databasePath, QString::fromUtf8(snapshotQuery)});
        if (!sqlite.waitForFinished(60000) || sqlite.exitCode() != 0) {
            std::fprintf(stderr, "sqlite3 failed: %s\n", sqlite.readAllStandardError().constData());
            return 1;
        }
        // Nanoseconds to milliseconds.
        sqliteTimes.push_back(timer.nsecsElapsed() / 1e6);
    }

    // The first load also brings every stored sync state up to date, once per process.
    std::vector<double> loads;
    double firstLoad = 0;
    // Runs rounds + 1 times; round 0 is kept apart as the first load, and only the other five go
    // into the median. Each round builds a fresh model.
    for (int round = 0; round <= rounds; ++round) {
        BrivelGatewayLocalStudyTableViewModel model(services);
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(model.reload());
        const double elapsed = timer.nsecsElapsed() / 1e6;
        // A partial load would look fast, so any count other than every study stops the run.
        if (model.allRows().size() != studies) {
            std::fprintf(stderr, "expected %d studies, loaded %lld\n", studies, static_cast<long long>(model.allRows().size()));
            return 1;
        }
        if (round == 0)
            firstLoad = elapsed;
        else
            loads.push_back(elapsed);
    }

    // A name typed a letter at a time, then erased again, over the loaded rows.
    BrivelGatewayLocalStudyTableViewModel model(services);
    // A model of its own, loaded outside any timing, for the search.
    QCoro::waitFor(model.reload());
    const QString typed = QStringLiteral("lindqvist^patient 12");
    std::vector<double> keystrokes;
    // Twenty growing prefixes, "l" up to the full 20 characters, each timed alone.
    for (qsizetype length = 1; length <= typed.size(); ++length) {
        QElapsedTimer timer;
        timer.start();
        model.setSearchText(typed.left(length));
        keystrokes.push_back(timer.nsecsElapsed() / 1e6);
    }
    // Taken at the full search text, before erasing begins.
    const qsizetype found = model.filteredRows().size();
    // Shrinks back from 19 characters to the empty string, another 20 keystrokes: 40 in all.
    for (qsizetype length = typed.size() - 1; length >= 0; --length) {
        QElapsedTimer timer;
        timer.start();
        model.setSearchText(typed.left(length));
        keystrokes.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("studies=%d images=%d keystrokes=%zu found=%lld\n", studies, studies * seriesPerStudy * imagesPerSeries,
                keystrokes.size(), static_cast<long long>(found));
    std::printf("local_first_load_ms=%.1f local_search_median_ms=%.2f\n", firstLoad, median(keystrokes));
    std::printf("sqlite3_query_ms=%.1f\n", median(sqliteTimes));
    std::printf("local_load_ms=%.1f\n", median(loads));
    // The slowest keystroke, where the line above reports the median one.
    std::printf("local_search_ms=%.2f\n", *std::max_element(keystrokes.begin(), keystrokes.end()));
    return 0;
}
