/*
 * Checks the cleanup that runs at startup. The database is reopened, StartupCleanup::snapshot
 * lists what is on disk, and StartupCleanup::run then deletes three kinds of leftovers: stored
 * files that no record refers to, temporary copies, and the partial received files the caller
 * names. A snapshot must be taken before run, and run touches only what that snapshot listed, so
 * files that appear later survive. When the database had to be made anew and rebuilt from stored
 * files, nothing is removed. The last test pins down which paths storage.storagePlaces reports.
 */
#include "BrivelGateway/LocalStore/StartupCleanup.h"

#include "tests/BrivelGateway/LocalStore/DicomDBFixture.h"

#include <QUuid>

#include <unistd.h>

namespace {

class StartupCleanupTest : public DicomDBFixture {
protected:
    // Makes the parent folders first, then writes through home with the path made relative to
    // home's folder, so callers can pass absolute paths anywhere under home. Returns whatever
    // home.writeFile returns, which the cases then check for existence.
    QString write(const QString& path, const QByteArray& content = "bytes")
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        return home.writeFile(QDir(home.path()).relativeFilePath(path), content);
    }
    // A fresh UUID per call keeps every written file name distinct across cases.
    static QString id() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
};

} // namespace

TEST_F(StartupCleanupTest, WhatAnAbruptEndLeftInTheStoresOwnFoldersGoesAndNothingElse)
{
    // storeFile's result is joined to root here, so it is treated as a path relative to the
    // storage root.
    const QString recorded = root + QLatin1Char('/') + storeFile(QStringLiteral("1.2.3.4"));
    // Moved into storage, then the process ended before its record was saved.
    const QString unrecorded = storage.moveFilesIntoStorage({writeSource(QStringLiteral("a.dcm"))}).value(0);
    // Received files land in this hidden folder: finished ones as "<id>.dcm", unfinished ones as
    // ".<id>.dcm.part".
    const QString incoming = home.filePath(QStringLiteral("Import/.brivelgateway-incoming"));
    // Each case records whether cleanup must delete the file (removed true) or leave it in place.
    const struct {
        const char* name;
        QString path;
        bool removed;
    } cases[] = {
        {"a recorded file", recorded, false},
        {"a stored file no record refers to", unrecorded, true},
        {"a temporary copy", write(storage.temporaryFolder() + QLatin1Char('/') + id() + QStringLiteral(".dcm")), true},
        {"a partial received file", write(incoming + QStringLiteral("/.") + id() + QStringLiteral(".dcm.part")), true},
        {"a complete received file", write(incoming + QLatin1Char('/') + id() + QStringLiteral(".dcm")), false},
        {"a failed file", write(root + QStringLiteral("/Failed/") + id() + QStringLiteral(".dcm")), false},
        {"someone's file in the storage folder", write(root + QStringLiteral("/notes.txt")), false},
        {"someone's file in a numbered folder", write(root + QStringLiteral("/10000/readme.txt")), false},
    };
    // Only the one ".part" case ends up here. Partial files reach the snapshot only through this
    // list, so a ".part" file left out of it would not be touched.
    QStringList partial;
    for (const auto& c : cases) {
        if (c.path.endsWith(QStringLiteral(".part")))
            partial << c.path;
    }
    // Opened again, as at a start: the database was there and passed its check.
    db.reset();
    db = openDatabase();
    ASSERT_FALSE(db->recoveredFromStoredFiles());

    // Three cases are marked removed, and each of the three counts in the expected result is one.
    EXPECT_EQ(StartupCleanup::run(*db, StartupCleanup::snapshot(*db, partial)), (StartupCleanup::Result{1, 1, 1}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QFileInfo::exists(c.path), !c.removed);
    }
    // Only the recorded file is counted as an image; the unrecorded one stayed unrecorded until it
    // was deleted.
    EXPECT_EQ(db->totalCounts().images, 1);
}

// Deleting the SQLite file together with its -wal and -shm companions forces openDatabase to build
// a new database, which then reports recoveredFromStoredFiles. Cleanup must return the default
// Result and leave all three leftovers in place.
TEST_F(StartupCleanupTest, BesideADatabaseMadeAnewNothingIsRemoved)
{
    const QString unrecorded = storage.moveFilesIntoStorage({writeSource(QStringLiteral("a.dcm"), "not DICOM")}).value(0);
    const QString temporary = write(storage.temporaryFolder() + QLatin1Char('/') + id() + QStringLiteral(".dcm"));
    const QString partial = write(home.filePath(QStringLiteral("Import/.brivelgateway-incoming/.") + id() + QStringLiteral(".dcm.part")));
    db.reset();
    const QString databasePath = home.filePath(QStringLiteral("data/BrivelGateway.sqlite"));
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(databasePath + QLatin1StringView(suffix));
    db = openDatabase();
    ASSERT_TRUE(db->recoveredFromStoredFiles());

    EXPECT_EQ(StartupCleanup::run(*db, StartupCleanup::snapshot(*db, {partial})), StartupCleanup::Result());
    for (const QString& file : {unrecorded, temporary, partial})
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
}

// The snapshot is taken before the listener adds more files. Run still deletes the three old
// leftovers, but keeps the file moved in without a record, the new recorded file, the new
// temporary copy and the new partial file, because none of them were listed.
TEST_F(StartupCleanupTest, WhatArrivesAfterTheListIsTakenIsNeverRemoved)
{
    const QString incoming = home.filePath(QStringLiteral("Import/.brivelgateway-incoming"));
    const QString oldUnrecorded = storage.moveFilesIntoStorage({writeSource(QStringLiteral("old.dcm"))}).value(0);
    const QString oldTemporary = write(storage.temporaryFolder() + QLatin1Char('/') + id() + QStringLiteral(".dcm"));
    const QString oldPartial = write(incoming + QStringLiteral("/.") + id() + QStringLiteral(".dcm.part"));
    db.reset();
    db = openDatabase();
    const StartupCleanup::Snapshot listed = StartupCleanup::snapshot(*db, {oldPartial});

    // The listener runs: an import between its move into storage and its record, one recorded,
    // a temporary copy and a partial file of files being received.
    const QString moving = storage.moveFilesIntoStorage({writeSource(QStringLiteral("moving.dcm"))}).value(0);
    const QString recorded = root + QLatin1Char('/') + storeFile(QStringLiteral("1.2.3.9"));
    const QString copying = write(storage.temporaryFolder() + QLatin1Char('/') + id() + QStringLiteral(".dcm"));
    const QString receiving = write(incoming + QStringLiteral("/.") + id() + QStringLiteral(".dcm.part"));

    EXPECT_EQ(StartupCleanup::run(*db, listed), (StartupCleanup::Result{1, 1, 1}));
    for (const QString& gone : {oldUnrecorded, oldTemporary, oldPartial})
        EXPECT_FALSE(QFileInfo::exists(gone)) << gone.toStdString();
    for (const QString& kept : {moving, recorded, copying, receiving})
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
}

// Of everything written under root, only the regular file that storage placed and "20000/12345."
// are listed. A text file in a numbered folder, a file in a non-numbered folder, a file directly
// under root, a folder named like a file and a symlink are all left out.
TEST_F(StartupCleanupTest, TheListHoldsOnlyTheStoresNumberedPlaces)
{
    const QString placed = storage.moveFilesIntoStorage({writeSource(QStringLiteral("a.dcm"))}).value(0);
    const QString noExtension = write(root + QStringLiteral("/20000/12345."));
    write(root + QStringLiteral("/10000/readme.txt"));
    write(root + QStringLiteral("/notes/1.dcm"));
    write(root + QStringLiteral("/7.dcm"));
    QDir().mkpath(root + QStringLiteral("/10000/5.dcm"));   // a folder under a file's name
    // The POSIX symlink points at a real stored file, so it is excluded only because it is a link;
    // 0 means the link was made.
    ASSERT_EQ(::symlink(QFile::encodeName(placed).constData(), QFile::encodeName(root + QStringLiteral("/10000/6.dcm")).constData()), 0);
    QStringList listed = storage.storagePlaces();
    // The listing order is not fixed, so both sides are compared sorted.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{placed, noExtension}));
}
