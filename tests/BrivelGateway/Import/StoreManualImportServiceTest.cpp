#include "BrivelGateway/Import/StoreManualImportService.h"

#include "BrivelGateway/LocalStore/DBService.h"
#include "BrivelGateway/Log/StoreLogEmitter.h"
#include "tests/BrivelGateway/LocalStore/DicomDBFixture.h"
#include "tests/support/DicomFixture.h"
#include "tests/support/RecordingLogger.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>

namespace {

class StoreManualImportServiceTest : public DicomDBFixture {
protected:
    RecordingLogger logger;
    StoreLogEmitter emitter{logger};
    DBService dbService{*db};
    QStringList uploadRequests;
    QStringList chosen;   // what the import panel answers; empty: cancelled
    int panelsOpened = 0;
    QString temporaryRoot = home.filePath(QStringLiteral("tmp"));
    StoreManualImportService service{dbService, emitter, [this](const QString& reason) { uploadRequests << reason; },
                                     [this] {
                                         ++panelsOpened;
                                         return chosen;
                                     }};
    QSignalSpy recordsChanged{&service, &StoreManualImportService::recordsChanged};

    void SetUp() override
    {
        QDir().mkpath(temporaryRoot);
        qputenv("TMPDIR", temporaryRoot.toUtf8());
    }
    QString dicom(const QString& relative)
    {
        const QString path = home.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        DicomFixture::grey16().writeTo(path);
        return path;
    }
    QString text(const QString& relative, const QByteArray& content = "not dicom")
    {
        const QString path = home.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }
    // Zips the given folder's contents, relative to it, into archive.
    void zip(const QString& folder, const QString& archive)
    {
        const QString script = QStringLiteral(
            "import os, sys, zipfile\n"
            "root, out = sys.argv[1], sys.argv[2]\n"
            "with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:\n"
            "    for d, _, files in os.walk(root):\n"
            "        for f in files:\n"
            "            p = os.path.join(d, f)\n"
            "            z.write(p, os.path.relpath(p, root))\n");
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, folder, archive});
        ASSERT_TRUE(python.waitForFinished(30000));
        ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    }
    // Runs an import to its end on the calling thread, as the queue would.
    QMap<QString, QString> importAndSummarise(const QStringList& paths, const QString& trigger = StoreManualImportService::dropTrigger)
    {
        service.importItems(paths, trigger);
        service.waitUntilIdle();
        QCoreApplication::processEvents();
        const QList<GatewayLogEvent> events = logger.events();
        if (events.size() != 2) {
            ADD_FAILURE() << "expected a start and a summary event, got " << events.size();
            return {};
        }
        return events[1].details.value_or(QMap<QString, QString>());
    }
    QStringList leftoverTemporaryFolders()
    {
        return QDir(temporaryRoot).entryList({QStringLiteral("BrivelGatewayManualImport-*")}, QDir::Dirs | QDir::Hidden);
    }
};

} // namespace

TEST_F(StoreManualImportServiceTest, AFolderIsWalkedWithItsHiddenFiles)
{
    dicom(QStringLiteral("study/a.dcm"));
    dicom(QStringLiteral("study/sub/b.dcm"));
    dicom(QStringLiteral("study/.hidden.dcm"));
    text(QStringLiteral("study/notes.txt"));
    text(QStringLiteral("study/.DS_Store"));

    const QMap<QString, QString> summary = importAndSummarise({home.filePath(QStringLiteral("study"))});
    EXPECT_EQ(logger.actions(), (QStringList{"import_attempted", "import_succeeded"}));
    EXPECT_EQ(summary, (QMap<QString, QString>{{"trigger", "drag_drop"},
                                               {"selected_items", "1"},
                                               {"candidate_files", "5"},
                                               {"imported_files", "3"},
                                               {"skipped_files", "2"}}));
    EXPECT_EQ(logger.events()[1].outcome, GatewayLogOutcome::completed);
    EXPECT_EQ(logger.events()[0].correlationId, logger.events()[1].correlationId);
    EXPECT_EQ(uploadRequests, QStringList{"drag_drop_import_succeeded"});
    EXPECT_EQ(recordsChanged.count(), 1);
    EXPECT_EQ(db->totalCounts().images, 3);
}

TEST_F(StoreManualImportServiceTest, EachRealFileIsImportedOnce)
{
    const QString file = dicom(QStringLiteral("study/a.dcm"));
    ASSERT_TRUE(QFile::link(file, home.filePath(QStringLiteral("link.dcm"))));
    const QMap<QString, QString> summary =
        importAndSummarise({file, home.filePath(QStringLiteral("study")), file, home.filePath(QStringLiteral("link.dcm"))});
    EXPECT_EQ(summary.value(QStringLiteral("candidate_files")), QStringLiteral("1"));
    EXPECT_EQ(summary.value(QStringLiteral("selected_items")), QStringLiteral("4"));
}

TEST_F(StoreManualImportServiceTest, LinksInsideAChosenFolderDoNotLeadOutOfIt)
{
    dicom(QStringLiteral("study/a.dcm"));
    dicom(QStringLiteral("elsewhere/private.dcm"));
    ASSERT_TRUE(QFile::link(home.filePath(QStringLiteral("elsewhere")), home.filePath(QStringLiteral("study/out"))));
    const QMap<QString, QString> summary = importAndSummarise({home.filePath(QStringLiteral("study"))});
    EXPECT_EQ(summary.value(QStringLiteral("candidate_files")), QStringLiteral("1"));
}

TEST_F(StoreManualImportServiceTest, NestedArchivesAreUnpackedAndTheirFoldersRemoved)
{
    dicom(QStringLiteral("inner/deep/c.dcm"));
    dicom(QStringLiteral("outer/folder/a.dcm"));
    dicom(QStringLiteral("outer/folder/b.dcm"));
    zip(home.filePath(QStringLiteral("inner")), home.filePath(QStringLiteral("outer/folder/inner.zip")));
    zip(home.filePath(QStringLiteral("outer")), home.filePath(QStringLiteral("upload.ZIP")));
    text(QStringLiteral("other.7z"), "7z\xbc\xaf");

    const QMap<QString, QString> summary =
        importAndSummarise({home.filePath(QStringLiteral("upload.ZIP")), home.filePath(QStringLiteral("other.7z"))});
    EXPECT_EQ(summary.value(QStringLiteral("candidate_files")), QStringLiteral("4")) << "three files and the 7z";
    EXPECT_EQ(summary.value(QStringLiteral("imported_files")), QStringLiteral("3"));
    EXPECT_EQ(summary.value(QStringLiteral("skipped_files")), QStringLiteral("1"));
    EXPECT_TRUE(leftoverTemporaryFolders().isEmpty()) << leftoverTemporaryFolders().join(',').toStdString();
}

TEST_F(StoreManualImportServiceTest, ImportsThatFindNothingUsableSayWhy)
{
    {
        SCOPED_TRACE("a damaged zip only");
        const QString broken = text(QStringLiteral("broken.zip"), "PK\x03\x04 this is not really a zip");
        const QMap<QString, QString> summary = importAndSummarise({broken});
        EXPECT_EQ(logger.actions().value(1), QStringLiteral("import_failed"));
        EXPECT_EQ(summary.value(QStringLiteral("reason")), QStringLiteral("no_files_found"));
        EXPECT_EQ(summary.value(QStringLiteral("candidate_files")), QStringLiteral("0"));
        EXPECT_EQ(recordsChanged.count(), 0);
    }
    logger.clear();
    {
        SCOPED_TRACE("only files that are not DICOM");
        const QMap<QString, QString> summary =
            importAndSummarise({text(QStringLiteral("a.txt")), text(QStringLiteral("b.txt"))}, QStringLiteral("  "));
        EXPECT_EQ(summary.value(QStringLiteral("reason")), QStringLiteral("no_dicom_detected"));
        EXPECT_EQ(summary.value(QStringLiteral("imported_files")), QStringLiteral("0"));
        EXPECT_EQ(summary.value(QStringLiteral("trigger")), QStringLiteral("manual_upload")) << "a blank trigger";
        EXPECT_EQ(logger.events().value(1).level, GatewayLogLevel::warning);
        EXPECT_EQ(recordsChanged.count(), 1);
    }
    EXPECT_TRUE(uploadRequests.isEmpty());
}

TEST_F(StoreManualImportServiceTest, NothingSelectedWritesNothing)
{
    service.importItems({}, StoreManualImportService::dropTrigger);
    service.waitUntilIdle();
    EXPECT_TRUE(logger.events().isEmpty());
}

TEST_F(StoreManualImportServiceTest, WhatThePanelChoosesIsImportedAsAManualUpload)
{
    chosen = {dicom(QStringLiteral("chosen/a.dcm")), home.filePath(QStringLiteral("chosen"))};
    service.presentImportPanel();
    service.waitUntilIdle();
    EXPECT_EQ(panelsOpened, 1);
    EXPECT_EQ(logger.actions(), (QStringList{"import_attempted", "import_succeeded"}));
    EXPECT_EQ(logger.events().value(1).details.value_or(QMap<QString, QString>()).value(QStringLiteral("trigger")),
              QStringLiteral("manual_upload"));
    EXPECT_EQ(uploadRequests, QStringList{"manual_upload_import_succeeded"});
    EXPECT_EQ(db->totalCounts().images, 1);

    logger.clear();
    chosen.clear();   // cancelled
    service.presentImportPanel();
    service.waitUntilIdle();
    EXPECT_EQ(panelsOpened, 2);
    EXPECT_TRUE(logger.events().isEmpty());
}
