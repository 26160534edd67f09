/*
 * Tests `DBService::importFile` end to end against a real `DicomDB` in a private home. Each test
 * writes a DICOM file with `DicomFixture`, sometimes edits a tag with the `dcmodify` tool, imports
 * it, and then checks three things: the returned record, the files under the storage folder and
 * the rows the database holds. Failures are checked by `GatewayImportError` kind. After a failure,
 * no stored copy may remain and the caller's source must survive. Two tests drive imports from
 * several threads: one checks that study and series rows are shared without duplication, the other
 * checks that an import is reported only after its transaction has committed.
 */
#include "BrivelGateway/LocalStore/DBService.h"

#include "BrivelGateway/LocalStore/GatewayImportError.h"
#include "tests/BrivelGateway/LocalStore/DicomDBFixture.h"
#include "tests/support/DicomFixture.h"

#include <QDirIterator>
#include <QProcess>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

namespace {

class DBServiceTest : public DicomDBFixture {
protected:
    // Built from the fixture's database, so the `db` member must already be initialised; it is,
    // because the base class is constructed first.
    DBService service{*db};

    // Imports `path` and returns the kind of the error that was thrown. If nothing was thrown, it
    // records a test failure and returns `invalidSourceURL` only so that the function has a value;
    // the test has already failed at that point, even when that kind was the one expected.
    GatewayImportError::Kind failureOf(const QString& path)
    {
        try {
            service.importFile(path);
        } catch (const GatewayImportError& error) {
            return error.kind();
        }
        ADD_FAILURE() << "imported " << path.toStdString();
        return GatewayImportError::Kind::invalidSourceURL;
    }
    // Stored files, temporary copies included, under the storage folder.
    QStringList filesInStorage()
    {
        QStringList files;
        // `QDir::Hidden` makes dot-named entries count, and `Subdirectories` reaches the numbered
        // folders. `next()` yields paths built on `root`, so they compare directly with `root +
        // "/10000/0.dcm"`.
        QDirIterator walk(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (walk.hasNext())
            files << walk.next();
        return files;
    }
};

} // namespace

TEST_F(DBServiceTest, ADicomFileIsCopiedStoredAndRecorded)
{
    const QString source = home.filePath(QStringLiteral("in/ct.dcm"));
    QDir().mkpath(home.filePath(QStringLiteral("in")));
    DicomFixture fixture = DicomFixture::multiFrame(2);
    const QString sop = fixture.writeTo(source);

    // Imports with the default source use; the source file must stay where it is afterwards.
    const ImportedFileRecord record = service.importFile(source);
    EXPECT_EQ(record.studyID, fixture.studyInstanceUid);
    // Stored series and SOP instance UIDs carry a trailing "0" after the fixture's UID, both here
    // and in the `DISTINCT` query below.
    EXPECT_EQ(record.seriesIDs, QStringList{fixture.seriesInstanceUid + QStringLiteral("0")});
    EXPECT_EQ(record.patientUID, QStringLiteral("PAT-0001"));
    EXPECT_TRUE(QFile::exists(source)) << "the source is the caller's to remove";
    EXPECT_EQ(filesInStorage(), QStringList{root + QStringLiteral("/10000/0.dcm")});
    // Read as studies, series and images: one two-frame file gives one study, one series and two
    // image rows, yet only one distinct `sopInstanceUID`.
    EXPECT_EQ(db->totalCounts(), (DicomDB::Counts{1, 1, 2}));
    EXPECT_EQ(column("SELECT DISTINCT sopInstanceUID FROM DicomImage"), QStringList{sop + QStringLiteral("0")});
}

// The declared frame count in (0028,0008) is raised to "100000" and the images recorded are
// compared with the frames the pixel data really holds. The structured report has no pixel data
// and still keeps one record. The last case declares 2 frames while holding 4, and keeps the
// declared 2.
TEST_F(DBServiceTest, AFrameCountBeyondThePixelDataIsCappedToTheFramesItHolds)
{
    const struct {
        const char* name;
        DicomFixture fixture;
        const char* declaredFrames;
        qint64 images;
    } cases[] = {
        {"native pixels hold three frames", DicomFixture::multiFrame(3), "100000", 3},
        {"native pixels hold one frame", DicomFixture::grey16(), "100000", 1},
        {"fragments hold three frames", [] { DicomFixture f = DicomFixture::compressed(); f.frames = 3; return f; }(), "100000", 3},
        {"no pixel data keeps one record", DicomFixture::structuredReport(), "100000", 1},
        {"a count within the pixel data stays", DicomFixture::multiFrame(4), "2", 2},
    };
    int file = 0;
    // Each case is taken by value, so the fixture used by `writeTo` is a copy rather than an
    // element of the const array.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = home.filePath(QStringLiteral("in/%1.dcm").arg(file++));
        QDir().mkpath(QFileInfo(source).absolutePath());
        c.fixture.writeTo(source);
        QProcess modify;
        // `-nb` stops `dcmodify` leaving a backup file beside the source, which would otherwise
        // sit in the input folder. `-i` inserts the tag or overwrites it.
        modify.start(QStringLiteral("dcmodify"), {QStringLiteral("-nb"), QStringLiteral("-i"),
                                                  QStringLiteral("(0028,0008)=") + QLatin1StringView(c.declaredFrames), source});
        ASSERT_TRUE(modify.waitForFinished());
        ASSERT_EQ(modify.exitCode(), 0) << modify.readAllStandardError().toStdString();

        const ImportedFileRecord record = service.importFile(source);
        // Counts the image rows joined to the series whose UID is the first one the import
        // reported.
        EXPECT_EQ(scalar(("SELECT count(*) FROM DicomImage JOIN Series ON Series.pk = DicomImage.series WHERE Series.seriesInstanceUID = '"
                          + record.seriesIDs.value(0).toStdString() + "'").c_str()),
                  c.images);
    }
}

TEST_F(DBServiceTest, FilesWithoutPatientIdAreStillImported)
{
    const QString source = home.filePath(QStringLiteral("anonymous.dcm"));
    DicomFixture fixture = DicomFixture::missingPatientId();
    fixture.writeTo(source);
    // A file without a patient ID still gets a non-empty `patientUID`; a later test shows that
    // this made-up key is not shown as the study's patient ID.
    EXPECT_FALSE(service.importFile(source).patientUID.isEmpty());
}

// Each case fails at a different stage: no path, a source that cannot be copied, and content that
// does not parse as DICOM. None of them may leave storage files, rows, or a written storage index;
// `index()` returns -1 only while the key is absent.
TEST_F(DBServiceTest, WhatCannotBeImportedLeavesNothingBehind)
{
    const struct {
        const char* name;
        QString path;
        GatewayImportError::Kind kind;
    } cases[] = {
        {"no path", QString(), GatewayImportError::Kind::invalidSourceURL},
        {"missing file", home.filePath(QStringLiteral("gone.dcm")), GatewayImportError::Kind::copyToTemporaryFailed},
        {"text", home.writeFile(QStringLiteral("notes.txt"), "hello"), GatewayImportError::Kind::dicomParseFailed},
        {"empty", home.writeFile(QStringLiteral("empty.dcm"), ""), GatewayImportError::Kind::dicomParseFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf(c.path), c.kind);
        EXPECT_TRUE(filesInStorage().isEmpty());
    }
    EXPECT_EQ(db->totalCounts(), (DicomDB::Counts{0, 0, 0}));
    EXPECT_EQ(index(), -1) << "no storage index was used";
    EXPECT_STREQ(GatewayImportError(GatewayImportError::Kind::dicomParseFailed).what(),
                 "Could not parse incoming file as DICOM.");
}

TEST_F(DBServiceTest, ARecordThatCannotBeSavedFailsTheImportAndDropsTheStoredCopy)
{
    const QString source = home.filePath(QStringLiteral("ct.dcm"));
    DicomFixture::grey16().writeTo(source);
    // The trigger aborts every `Study` insert, so saving the record fails after the file has
    // already been copied into storage. The test then checks that this copy is removed and the
    // source is kept.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON Study BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_EQ(failureOf(source), GatewayImportError::Kind::databaseSaveRejected);
    EXPECT_TRUE(filesInStorage().isEmpty());
    EXPECT_TRUE(QFile::exists(source));
}

TEST_F(DBServiceTest, AStorageFolderThatCannotBeMadeFailsTheCopy)
{
    // A plain file stands where the storage folder's parent must be, so the folder cannot be
    // created.
    const QString blocked = home.writeFile(QStringLiteral("blocked"), "a file where a folder should be");
    // Builds a separate storage area, database and service for this test alone, so the fixture's
    // own `root` is not affected.
    LocalStorageArea area(blocked + QStringLiteral("/Orlun Data"), defaults);
    DicomDB database(home.filePath(QStringLiteral("data/other.sqlite")), area, notifications);
    DBService blockedService(database);
    const QString source = home.filePath(QStringLiteral("ct.dcm"));
    DicomFixture::grey16().writeTo(source);
    try {
        blockedService.importFile(source);
        ADD_FAILURE() << "imported";
    } catch (const GatewayImportError& error) {
        EXPECT_EQ(error.kind(), GatewayImportError::Kind::copyToTemporaryFailed);
        // The error carries the underlying failure text as well as its kind.
        EXPECT_FALSE(error.underlying().isEmpty());
    }
    EXPECT_TRUE(QFile::exists(source));
}

TEST_F(DBServiceTest, ImportsFromManyThreadsGetTheirOwnFilesAndRecords)
{
    constexpr int threads = 8;
    constexpr int perThread = 6;
    QStringList sources;
    // Creates 48 files that share one study UID and alternate between two series UIDs by `i % 2`.
    // The expected counts are therefore 1 study, 2 series and 48 images, each image with its own
    // stored path.
    for (int i = 0; i < threads * perThread; ++i) {
        DicomFixture fixture = DicomFixture::grey16();
        fixture.studyInstanceUid = QStringLiteral("1.2.826.0.1.3680043.2.1125.77");
        fixture.seriesInstanceUid = QStringLiteral("1.2.826.0.1.3680043.2.1125.77.%1").arg(i % 2);
        sources << home.filePath(QStringLiteral("file%1.dcm").arg(i));
        fixture.writeTo(sources.last());
    }
    std::atomic<int> failures = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // Captures `t` by value so that each worker imports its own slice `t * perThread + i`;
        // everything else is shared by reference and outlives the threads through `join`.
        workers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                try {
                    service.importFile(sources[t * perThread + i]);
                } catch (const GatewayImportError&) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(filesInStorage().size(), threads * perThread);
    EXPECT_EQ(db->totalCounts(), (DicomDB::Counts{1, 2, threads * perThread}));
    // Distinct paths show that concurrent imports never stored two files under the same name.
    EXPECT_EQ(scalar("SELECT count(DISTINCT pathString) FROM DicomImage"), threads * perThread);
}

TEST_F(DBServiceTest, TheStoredFileNeverChangesWithItsSource)
{
    // Runs both `SourceUse` values against the same source name; the newest `DicomImage` row,
    // taken by highest `pk`, is the file of this iteration.
    for (const auto use : {DBServiceProtocol::SourceUse::copy, DBServiceProtocol::SourceUse::handOver}) {
        SCOPED_TRACE(use == DBServiceProtocol::SourceUse::copy ? "copied" : "handed over");
        const QString source = home.filePath(QStringLiteral("source.dcm"));
        DicomFixture::grey16().writeTo(source);
        QFile original(source);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        const QByteArray bytes = original.readAll();
        original.close();
        service.importFile(source, use);
        // `pathString` is relative to the storage folder, so `root` is prepended.
        const QString stored = root + QLatin1Char('/') + column("SELECT pathString FROM DicomImage ORDER BY pk DESC LIMIT 1").value(0);
        // The caller removes (or rewrites) its source afterwards: the stored file keeps its bytes.
        ASSERT_TRUE(QFile::remove(source));
        home.writeFile(QStringLiteral("source.dcm"), "rewritten");
        QFile kept(stored);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), bytes);
    }
}

// First, every commit is refused, and no import may then report success. Second, commits are
// allowed, and each reported import must already be visible to a separate connection. Both rounds
// use hand-over imports from four threads.
TEST_F(DBServiceTest, ImportsFromManyThreadsAreReportedOnlyOnceTheirGroupIsCommitted)
{
    constexpr int threads = 4;
    constexpr int perThread = 3;
    // The callbacks are taken by reference and called on worker threads; they outlive the threads
    // because `importAll` joins before returning.
    const auto importAll = [&](const std::function<void(const QString& source, const QString& sop)>& imported,
                               const std::function<void(GatewayImportError::Kind)>& failed) {
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                for (int i = 0; i < perThread; ++i) {
                    const QString source = home.filePath(QStringLiteral("in/%1-%2.dcm").arg(t).arg(i));
                    QDir().mkpath(QFileInfo(source).absolutePath());
                    const QString sop = DicomFixture::grey16().writeTo(source);
                    try {
                        service.importFile(source, DBServiceProtocol::SourceUse::handOver);
                        imported(source, sop);
                    } catch (const GatewayImportError& error) {
                        failed(error.kind());
                    }
                }
            });
        }
        for (std::thread& worker : workers)
            worker.join();
    };

    // Every commit refused: no import may have been reported done before it.
    db->perform([](SQLite::Database& database) {
        // A commit hook that returns non-zero makes SQLite roll back instead of committing. It is
        // set through `perform` so that it lands on the connection the service writes with.
        sqlite3_commit_hook(database.getHandle(), [](void*) { return 1; }, nullptr);
    });
    std::atomic<int> reportedDone = 0;
    std::atomic<int> rejected = 0;
    importAll([&](const QString&, const QString&) { ++reportedDone; },
              [&](GatewayImportError::Kind kind) { rejected += kind == GatewayImportError::Kind::databaseSaveRejected; });
    EXPECT_EQ(reportedDone, 0);
    EXPECT_EQ(rejected, threads * perThread);
    EXPECT_TRUE(filesInStorage().isEmpty()) << "no stored copy is left that nothing refers to";

    // Committed: what an import reports is there for any other reader at once.
    db->perform([](SQLite::Database& database) { sqlite3_commit_hook(database.getHandle(), nullptr, nullptr); });
    // Opens the same file the fixture's database uses, so the reader sees only committed data.
    const std::string databasePath = home.filePath(QStringLiteral("data/BrivelGateway.sqlite")).toStdString();
    std::atomic<int> seen = 0;
    std::atomic<int> failures = 0;
    importAll(
        [&](const QString& source, const QString& sop) {
            // Waits while a later group holds its write lock; what this import reported is committed already.
            SQLite::Database reader(databasePath, SQLite::OPEN_READONLY, 10000);
            SQLite::Statement query(reader, "SELECT count(*) FROM DicomImage WHERE originalSopInstanceUID = ?");
            query.bind(1, sop.toStdString());
            // Adds one only when exactly one row carries this import's original SOP UID.
            seen += query.executeStep() && query.getColumn(0).getInt64() == 1;
            QFile::remove(source);   // as the listener does once told
        },
        [&](GatewayImportError::Kind) { ++failures; });
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(seen, threads * perThread);
    EXPECT_EQ(filesInStorage().size(), threads * perThread);
}

// The study snapshot shows the file's patient ID trimmed, for example " PAT-8 " becomes "PAT-8".
// It shows an empty ID when the file had none, and keeps the patient name. The (0020,0010) study
// number is written with `dcmodify` only when the case gives one.
TEST_F(DBServiceTest, AStudyShowsThePatientIdOfItsFilesAndKeepsItsStudyNumber)
{
    const struct {
        const char* name;
        DicomFixture fixture;
        const char* studyNumber;   // (0020,0010); none leaves it out
        QString patientID;
    } cases[] = {
        {"patient id and study number", DicomFixture::grey16(), "S-17", QStringLiteral("PAT-0001")},
        {"patient id without study number", DicomFixture::grey16(), nullptr, QStringLiteral("PAT-0001")},
        {"patient id with padding", [] { DicomFixture f; f.patientId = QStringLiteral(" PAT-8 "); return f; }(), "S-18",
         QStringLiteral("PAT-8")},
        {"no patient id: the made-up patient key is not shown", DicomFixture::missingPatientId(), "S-19", QString()},
    };
    int file = 0;
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = home.filePath(QStringLiteral("in/id-%1.dcm").arg(file++));
        QDir().mkpath(QFileInfo(source).absolutePath());
        c.fixture.writeTo(source);
        if (c.studyNumber) {
            QProcess modify;
            modify.start(QStringLiteral("dcmodify"), {QStringLiteral("-nb"), QStringLiteral("-i"),
                                                      QStringLiteral("(0020,0010)=") + QLatin1StringView(c.studyNumber), source});
            ASSERT_TRUE(modify.waitForFinished());
            ASSERT_EQ(modify.exitCode(), 0) << modify.readAllStandardError().toStdString();
        }

        service.importFile(source);
        const QList<LocalStudySnapshot> studies = db->fetchLocalStudySnapshots();
        // Snapshots accumulate across cases, so the study is picked by this case's study UID.
        const auto study = std::find_if(studies.begin(), studies.end(), [&](const LocalStudySnapshot& snapshot) {
            return snapshot.studyInstanceUID == c.fixture.studyInstanceUid;
        });
        ASSERT_NE(study, studies.end());
        EXPECT_EQ(study->patientID, c.patientID);
        EXPECT_EQ(study->patientName, QStringLiteral("Test^Patient"));
        // `coalesce` turns a NULL `id` into "<null>", so a missing study number is told apart from
        // an empty one.
        const std::string studyNumber = "SELECT coalesce(id, '<null>') FROM Study WHERE studyInstanceUID = '"
            + c.fixture.studyInstanceUid.toStdString() + "'";
        EXPECT_EQ(column(studyNumber.c_str()), QStringList{QLatin1StringView(c.studyNumber ? c.studyNumber : "<null>")})
            << "the study number keeps its column";
    }
}
