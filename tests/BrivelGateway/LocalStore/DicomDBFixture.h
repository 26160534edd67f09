/*
 * Sets up a real `DicomDB`, together with its storage area, settings and notification centre,
 * inside a `TestHome`, and gives tests direct SQL access through `db->perform`. Members are
 * initialised in declaration order. `home` comes first, `root` precedes `storage`, and `storage`,
 * `notifications` and `clockTime` all precede `db`, because `openDatabase` uses them. Tests can
 * seed files and rows with `storeFile`, take the schema back with `downgradeTo`, or reopen the
 * database with `openDatabase`.
 */
#pragma once

// A local database with its storage folder and settings in a private home, and helpers to look
// inside it.
#include "BrivelGateway/LocalStore/DicomDB.h"
#include "BrivelGateway/LocalStore/LocalStorageArea.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "KorUtils/PropertyWrappers/UserDefaults.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

class DicomDBFixture : public ::testing::Test {
protected:
    TestHome home;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    NotificationCenter notifications;
    QString root = home.filePath(QStringLiteral("Documents/Orlun Data"));
    LocalStorageArea storage{root, defaults};
    // The time the database judges refusal delays by; a test moves it. Read on the database's
    // threads only while the test waits for them.
    QDateTime clockTime = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    std::unique_ptr<DicomDB> db = openDatabase();

    // The database of the fixture's file, opened (again).
    std::unique_ptr<DicomDB> openDatabase()
    {
        return std::make_unique<DicomDB>(home.filePath(QStringLiteral("data/BrivelGateway.sqlite")), storage,
                                         notifications, [this] { return clockTime; });
    }
    // Takes the schema back to an earlier version, as a database of that version was left.
    void downgradeTo(int version)
    {
        // The steps are cumulative and run from the newest schema feature down. For example,
        // `downgradeTo(3)` drops the version 6 and 5 indexes and `Study.patientID` before setting
        // `user_version` to 3.
        if (version < 6)
            exec("DROP INDEX ImageByRetryNotBefore");
        if (version < 5)
            exec("DROP INDEX ImageBySeriesAndState; DROP INDEX SeriesByStudyAndState");
        if (version < 4)
            exec("ALTER TABLE Study DROP COLUMN patientID");
        if (version < 3)
            exec("ALTER TABLE DicomImage DROP COLUMN uploadRefusals; ALTER TABLE DicomImage DROP COLUMN retryNotBefore;"
                 " DROP TABLE UploadAccount");
        if (version < 2)
            exec("ALTER TABLE DicomImage DROP COLUMN originalSopInstanceUID");
        exec("PRAGMA user_version = " + std::to_string(version));
    }

    QString writeSource(const QString& name, const QByteArray& content = "dicom bytes")
    {
        // Sources go under "incoming/", outside the storage folder. The default content is not
        // DICOM, which is enough for tests that never parse it.
        const QString path = home.filePath(QStringLiteral("incoming/") + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // A parsed file stored at filePath.
    static ParsedDicomFile parsed(const QString& filePath, const QString& sop = QStringLiteral("1.2.3.4"),
                                  const QString& study = QStringLiteral("1.2.3"), const QString& series = QStringLiteral("1.2.3.1"))
    {
        ParsedDicomFile file;
        file.patientUID = QStringLiteral("PAT-1");
        file.studyID = study;
        file.seriesID = series;
        // `seriesID` and `seriesInstanceUID` both take `series`.
        file.seriesInstanceUID = series;
        file.sopUID = sop;
        file.filePath = filePath;
        file.patientName = QStringLiteral("Doe^Jane");
        file.modality = QStringLiteral("CT");
        file.imageID = 7;
        file.hasDICOM = true;
        return file;
    }

    qint64 scalar(const char* sql)
    {
        // These helpers run SQL through `perform`, on the database's own connection, so they see
        // its uncommitted state and its hooks.
        return db->perform([sql](SQLite::Database& database) { return database.execAndGet(sql).getInt64(); });
    }
    void exec(const std::string& sql)
    {
        db->perform([&sql](SQLite::Database& database) { database.exec(sql); });
    }
    QStringList column(const char* sql)
    {
        return db->perform([sql](SQLite::Database& database) {
            QStringList values;
            SQLite::Statement query(database, sql);
            while (query.executeStep())
                values << (query.getColumn(0).isNull() ? QStringLiteral("<null>") : QString::fromStdString(query.getColumn(0).getString()));
            return values;
        });
    }
    // Uses `ASSERT_TRUE` inside a void function, so a failure ends only this helper, not the
    // calling test.
    void setIndex(qint64 index) { ASSERT_TRUE(defaults.set(LocalStorageArea::dataFileIndexKey, index)); }
    qint64 index() { return defaults.integer(LocalStorageArea::dataFileIndexKey).value_or(-1); }

    // Stores a small file and records it; returns its path relative to the storage folder.
    QString storeFile(const QString& sop, const QString& study = QStringLiteral("1.2.3"),
                      const QString& series = QStringLiteral("1.2.3.1"), int frames = 1)
    {
        // Moves the written source into storage first and only then records the parsed file, so
        // the database row points at the stored path.
        const QString stored = storage.moveFilesIntoStorage({writeSource(sop + QStringLiteral(".dcm"))}).value(0);
        ParsedDicomFile file = parsed(stored, sop, study, series);
        file.numberOfFrames = frames;
        EXPECT_TRUE(db->storeDicomElements(file));
        // Strips `root` and the following separator, turning the stored path into the relative
        // form used in `pathString`.
        return stored.mid(root.size() + 1);
    }
    QList<qint64> keys(const char* sql)
    {
        return db->perform([sql](SQLite::Database& database) {
            QList<qint64> values;
            SQLite::Statement query(database, sql);
            while (query.executeStep())
                values << query.getColumn(0).getInt64();
            return values;
        });
    }
};
