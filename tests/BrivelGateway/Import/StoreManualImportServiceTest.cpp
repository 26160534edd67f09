#include "BrivelGateway/Import/StoreManualImportService.h"

#include "BrivelGateway/LocalStore/DBService.h"
#include "BrivelGateway/App/ImportPanel.h"
#include "BrivelGateway/Log/StoreLogEmitter.h"
#include "tests/BrivelGateway/LocalStore/DicomDBFixture.h"
#include "tests/support/DicomFixture.h"
#include "tests/support/RecordingLogger.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFileSystemModel>
#include <QSignalSpy>
#include <QLabel>
#include <QProcess>

namespace {

class StoreManualImportServiceTest : public DicomDBFixture {
protected:
    RecordingLogger logger;
    StoreLogEmitter emitter{logger};
    DBService dbService{*db};
    QStringList uploadRequests;
    int refreshes = 0;
    QString temporaryRoot = home.filePath(QStringLiteral("tmp"));
    StoreManualImportService service{dbService, emitter, [this](const QString& reason) { uploadRequests << reason; },
                                     [this] { ++refreshes; }};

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
    EXPECT_EQ(refreshes, 1);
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
        EXPECT_EQ(refreshes, 0);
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
        EXPECT_EQ(refreshes, 1);
    }
    EXPECT_TRUE(uploadRequests.isEmpty());
}

TEST_F(StoreManualImportServiceTest, NothingSelectedWritesNothing)
{
    service.importItems({}, StoreManualImportService::dropTrigger);
    service.waitUntilIdle();
    EXPECT_TRUE(logger.events().isEmpty());
}

TEST(ImportPanelTest, ThePanelSaysWhatItIsForAndTakesFilesAndFolders)
{
    TestHome home;
    ImportPanel panel;
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("Import DICOM Files"));
    EXPECT_EQ(panel.labelText(QFileDialog::Accept), QStringLiteral("Import"));
    const QLabel* message = panel.findChild<QLabel*>(QStringLiteral("importPanelMessage"));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), QStringLiteral("Select files and folders to import DICOM files."));
    EXPECT_EQ(panel.fileMode(), QFileDialog::Directory);
    EXPECT_FALSE(panel.testOption(QFileDialog::ShowDirsOnly));
}

TEST(ImportPanelTest, AFileAndAFolderCanBeChosenTogether)
{
    TestHome home;
    QDir().mkpath(home.filePath(QStringLiteral("listing/folder")));
    home.writeFile(QStringLiteral("listing/file.dcm"), "x");
    ImportPanel panel;
    auto* model = panel.findChild<QFileSystemModel*>();
    ASSERT_TRUE(model);
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    panel.setDirectory(home.filePath(QStringLiteral("listing")));
    panel.show();
    ASSERT_TRUE(loaded.wait(5000));
    QAbstractItemView* view = nullptr;
    for (QAbstractItemView* candidate : panel.findChildren<QAbstractItemView*>()) {
        if (candidate->isVisible() && candidate->model() == model)
            view = candidate;
    }
    ASSERT_TRUE(view);
    for (const QString& name : {QStringLiteral("folder"), QStringLiteral("file.dcm")}) {
        const QModelIndex index = model->index(home.filePath(QStringLiteral("listing/") + name));
        view->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QStringList chosen = panel.chosenPaths();
    chosen.sort();
    EXPECT_EQ(chosen, (QStringList{home.filePath(QStringLiteral("listing/file.dcm")), home.filePath(QStringLiteral("listing/folder"))}));
}
