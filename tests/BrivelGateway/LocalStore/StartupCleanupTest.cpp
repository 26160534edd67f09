#include "BrivelGateway/LocalStore/StartupCleanup.h"

#include "tests/BrivelGateway/LocalStore/DicomDBFixture.h"

#include <QUuid>

namespace {

class StartupCleanupTest : public DicomDBFixture {
protected:
    QString write(const QString& path, const QByteArray& content = "bytes")
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        return home.writeFile(QDir(home.path()).relativeFilePath(path), content);
    }
    static QString id() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
};

} // namespace

TEST_F(StartupCleanupTest, WhatAnAbruptEndLeftInTheStoresOwnFoldersGoesAndNothingElse)
{
    const QString recorded = root + QLatin1Char('/') + storeFile(QStringLiteral("1.2.3.4"));
    // Moved into storage, then the process ended before its record was saved.
    const QString unrecorded = storage.moveFilesIntoStorage({writeSource(QStringLiteral("a.dcm"))}).value(0);
    const QString incoming = home.filePath(QStringLiteral("Import/.brivelgateway-incoming"));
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
    QStringList partial;
    for (const auto& c : cases) {
        if (c.path.endsWith(QStringLiteral(".part")))
            partial << c.path;
    }
    // Opened again, as at a start: the database was there and passed its check.
    db.reset();
    db = openDatabase();
    ASSERT_FALSE(db->recoveredFromStoredFiles());

    EXPECT_EQ(StartupCleanup::run(*db, partial), (StartupCleanup::Result{1, 1, 1}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QFileInfo::exists(c.path), !c.removed);
    }
    EXPECT_EQ(db->totalCounts().images, 1);
}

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

    EXPECT_EQ(StartupCleanup::run(*db, {partial}), StartupCleanup::Result());
    for (const QString& file : {unrecorded, temporary, partial})
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
}
