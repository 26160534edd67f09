/*
 * Tests the manual import service from selection to log summary: paths given to importItems, or
 * returned by the panel callback, are walked, archives are unpacked under TMPDIR, DICOM files are
 * stored through DBService, and each run ends in log events whose details are compared key by key.
 * The fixture builds inputs under home and wires the service to a recording logger, an
 * upload-request callback and a panel callback. importAndSummarise queues an import and expects a
 * start and a summary event; runAndSummarise calls runImport directly and expects only the
 * summary. Archive tests also require that no temporary import folder remains.
 */
#include "BrivelGateway/Import/StoreManualImportService.h"

#include "BrivelGateway/LocalStore/DBService.h"
#include "BrivelGateway/Log/StoreLogEmitter.h"
#include "KorUtils/Files/FolderTree.h"
#include "tests/BrivelGateway/LocalStore/DicomDBFixture.h"
#include "tests/support/DicomFixture.h"
#include "tests/support/RecordingLogger.h"
#include "tests/support/WithoutModeChanges.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QRandomGenerator>
#include <QProcess>
#include <QUuid>
#include <QSignalSpy>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <thread>

namespace {

// Runs work on a thread of its own that sees a new tmpfs of the given size at folder; the mount goes with the
// thread's mount namespace when the thread ends.
template <typename Work>
void onSmallDisk(const QString& folder, const QByteArray& size, Work work)
{
    // The lambda captures by reference, which holds because join below waits for it before
    // onSmallDisk returns. A failed ASSERT returns from the lambda only, so work is skipped and
    // the failure is recorded.
    std::thread confined([&] {
        // Unsharing the mount namespace on this thread gives it its own mount table, so the tmpfs
        // below is seen by this thread alone and disappears with it; this needs the privilege to
        // create mount namespaces.
        ASSERT_EQ(::unshare(CLONE_NEWNS), 0) << std::strerror(errno);
        // Marking every mount recursively private stops the tmpfs from propagating back into the
        // namespace the rest of the process uses.
        ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
        // The options string is built from size, so a size of "16m" gives "mode=0700,size=16m", a
        // 16 MiB disk mounted over folder.
        ASSERT_EQ(::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, ("mode=0700,size=" + size).constData()), 0)
            << std::strerror(errno);
        work();
    });
    confined.join();
}


// Each test gets a fresh database from DicomDBFixture and a home folder; members are built in
// declaration order, which the TMPDIR step and the service rely on.
class StoreManualImportServiceTest : public DicomDBFixture {
protected:
    // Collects every event the emitter writes; tests read its actions, levels and detail maps.
    RecordingLogger logger;
    StoreLogEmitter emitter{logger};
    DBService dbService{*db};
    // Reasons passed to the upload-request callback, such as "drag_drop_import_succeeded" after a
    // successful drop.
    QStringList uploadRequests;
    QStringList chosen;   // what the import panel answers; empty: cancelled
    // Counts calls of the panel callback, so a cancelled panel can be told from one never opened.
    int panelsOpened = 0;
    QString temporaryRoot = home.filePath(QStringLiteral("tmp"));
    // Before the service is made: its first job clears what earlier imports left in the temporary folder.
    bool temporaryRootIsTheTemporaryFolder = [this] {
        QDir().mkpath(temporaryRoot);
        // This initializer reads temporaryRoot, declared above, and must run before service,
        // declared below, is constructed; moving either member would let the service's start-up
        // clean-up see another TMPDIR.
        return qputenv("TMPDIR", temporaryRoot.toUtf8());
    }();
    // The third argument receives upload-request reasons and the fourth plays the import panel,
    // returning whatever chosen holds when it is called.
    StoreManualImportService service{dbService, emitter, [this](const QString& reason) { uploadRequests << reason; },
                                     [this] {
                                         ++panelsOpened;
                                         return chosen;
                                     }};
    // Declared after service so the spy attaches to a constructed object; the count accumulates
    // across imports within one test.
    QSignalSpy recordsChanged{&service, &StoreManualImportService::recordsChanged};

    // Writes a small 16-bit greyscale DICOM file at a path under home, creating missing folders,
    // and returns the absolute path.
    QString dicom(const QString& relative)
    {
        const QString path = home.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        DicomFixture::grey16().writeTo(path);
        return path;
    }
    // Writes arbitrary bytes, by default a short text that is not DICOM; used for skipped files,
    // fake archives and patched zips.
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
        // The script stores each file under its path relative to root and writes no folder
        // entries, so zipping an empty folder yields an archive without entries.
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
        // These ASSERTs return from zip only; the calling test goes on and fails later on a
        // missing archive.
        ASSERT_TRUE(python.waitForFinished(30000));
        ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    }
    // Runs an import to its end on the calling thread, as the queue would.
    QMap<QString, QString> importAndSummarise(const QStringList& paths, const QString& trigger = StoreManualImportService::dropTrigger)
    {
        // importItems only queues the work; waitUntilIdle blocks until the queue has finished it.
        service.importItems(paths, trigger);
        service.waitUntilIdle();
        // Handles events pending on this thread so anything posted during the import reaches the
        // logger and the recordsChanged spy before they are read.
        QCoreApplication::processEvents();
        const QList<GatewayLogEvent> events = logger.events();
        // The logger is not cleared here, so a test importing twice must clear it between runs or
        // this check fails.
        if (events.size() != 2) {
            ADD_FAILURE() << "expected a start and a summary event, got " << events.size();
            return {};
        }
        // An event without details gives an empty map, which makes every later value() check read
        // as empty.
        return events[1].details.value_or(QMap<QString, QString>());
    }
    QString randomFile(const QString& relative, qsizetype size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        // fillRange writes size / 4 whole words, so only sizes divisible by four are fully random;
        // random data barely compresses, so the zip is about as large as the file.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
        return text(relative, bytes);
    }
    QString zipOf(const QString& folder)
    {
        // For "bomb" this zips home/bomb into home/bomb.zip.
        const QString archive = home.filePath(folder + QStringLiteral(".zip"));
        zip(home.filePath(folder), archive);
        return archive;
    }
    // The summary of an import run to its end on the calling thread.
    QMap<QString, QString> runAndSummarise(StoreManualImportService& importer, const QStringList& paths)
    {
        // Cleared first because runImport writes only a summary event, while the start event comes
        // from the queued path used by importAndSummarise.
        logger.clear();
        // Runs on the calling thread, which lets onSmallDisk and withoutModeChanges wrap the whole
        // import; the correlation id is fixed.
        importer.runImport(paths, StoreManualImportService::dropTrigger, QStringLiteral("correlation"));
        const QList<GatewayLogEvent> events = logger.events();
        if (events.size() != 1) {
            ADD_FAILURE() << "expected a summary event, got " << events.size();
            return {};
        }
        return events[0].details.value_or(QMap<QString, QString>());
    }
    // A zip of the given files under the given names, each name ASCII; (Python's zipfile marks any other as UTF-8.)
    QByteArray zipNamed(const QList<QPair<QByteArray, QString>>& entries)
    {
        // The script pairs argv[2::2] with argv[3::2], so arguments after the archive path
        // alternate source file and entry name.
        QStringList arguments{QStringLiteral("-c"),
                              QStringLiteral("import sys, zipfile\n"
                                             "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                             "    for source, name in zip(sys.argv[2::2], sys.argv[3::2]):\n"
                                             "        z.write(source, name)\n"),
                              home.filePath(QStringLiteral("named.zip"))};
        for (const auto& [name, source] : entries)
            arguments << source << QString::fromLatin1(name);
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), arguments);
        // EXPECT rather than ASSERT, since gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_TRUE(python.waitForFinished(30000));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        QFile archive(home.filePath(QStringLiteral("named.zip")));
        EXPECT_TRUE(archive.open(QIODevice::ReadOnly));
        // The raw archive bytes are returned so the caller can patch entry names before writing
        // them to a file.
        return archive.readAll();
    }
    // Moves a file made under a plain name to a name of raw bytes below the home, making its folders by
    // byte name too: Qt cannot name such files, nor remove them with the home.
    void renameToBytes(const QString& made, const QByteArray& relative)
    {
        // Records the first path component, for "names/M\xFCller.dcm" the folder home/names, so
        // the destructor removes the whole byte-named tree; repeated components are recorded
        // again.
        byteNamedFolders << home.filePath(QString::fromLatin1(relative.left(relative.indexOf('/'))));
        const QByteArray target = QFile::encodeName(home.path()) + '/' + relative;
        // Starts at index 1 so a leading slash is never tried as an empty folder name; every
        // prefix up to the last slash is made, and existing ones such as home itself give EEXIST,
        // which is accepted.
        for (qsizetype slash = target.indexOf('/', 1); slash >= 0; slash = target.indexOf('/', slash + 1))
            ASSERT_TRUE(::mkdir(target.left(slash).constData(), 0700) == 0 || errno == EEXIST) << std::strerror(errno);
        // The file was made under home, so the rename stays within one file system.
        ASSERT_EQ(::rename(QFile::encodeName(made).constData(), target.constData()), 0) << std::strerror(errno);
    }
    QStringList byteNamedFolders;
    ~StoreManualImportServiceTest() override
    {
        // The result is discarded because a folder recorded twice is already gone on its second
        // removal.
        for (const QString& folder : std::as_const(byteNamedFolders))
            (void)FolderTree::remove(folder);
    }
    QStringList leftoverTemporaryFolders()
    {
        // Hidden folders are listed too; an empty list means every temporary folder the service
        // made under temporaryRoot was removed.
        return QDir(temporaryRoot).entryList({QStringLiteral("BrivelGatewayManualImport-*")}, QDir::Dirs | QDir::Hidden);
    }
};

} // namespace

// Five candidates because hidden files are walked like any other; the text file and .DS_Store are
// the two skipped, and the three DICOM files are imported.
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
    // The start and summary events of one import must carry the same correlation id.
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
    // study/out is a symbolic link to a folder outside study; only a.dcm may be counted, so the
    // walk does not follow it.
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
    // upload.ZIP holds folder/a.dcm, folder/b.dcm and folder/inner.zip, which holds deep/c.dcm, so
    // unpacking must recurse and must accept an upper-case extension.
    zip(home.filePath(QStringLiteral("outer")), home.filePath(QStringLiteral("upload.ZIP")));
    text(QStringLiteral("other.7z"), "7z\xbc\xaf");

    const QMap<QString, QString> summary =
        importAndSummarise({home.filePath(QStringLiteral("upload.ZIP")), home.filePath(QStringLiteral("other.7z"))});
    // Unpacked archives are not candidates themselves, their entries are; the .7z file is not
    // unpacked and counts as one skipped candidate, giving 3 + 1.
    EXPECT_EQ(summary.value(QStringLiteral("candidate_files")), QStringLiteral("4")) << "three files and the 7z";
    EXPECT_EQ(summary.value(QStringLiteral("imported_files")), QStringLiteral("3"));
    EXPECT_EQ(summary.value(QStringLiteral("skipped_files")), QStringLiteral("1"));
    EXPECT_TRUE(leftoverTemporaryFolders().isEmpty()) << leftoverTemporaryFolders().join(',').toStdString();
}

TEST_F(StoreManualImportServiceTest, ImportsThatFindNothingUsableSayWhy)
{
    {
        SCOPED_TRACE("a damaged zip only");
        // The text begins like a zip but holds no archive structure, so it is reported as damaged
        // with no candidates.
        const QString broken = text(QStringLiteral("broken.zip"), "PK\x03\x04 this is not really a zip");
        const QMap<QString, QString> summary = importAndSummarise({broken});
        EXPECT_EQ(logger.actions().value(1), QStringLiteral("import_failed"));
        EXPECT_EQ(summary.value(QStringLiteral("reason")), QStringLiteral("archive_damaged"));
        EXPECT_EQ(summary.value(QStringLiteral("candidate_files")), QStringLiteral("0"));
        // A failed import with no candidates emits no recordsChanged and requests no upload.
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
        // The spy was not reset, so this count of one comes from the second run, which ended with
        // a warning and still emitted recordsChanged.
        EXPECT_EQ(recordsChanged.count(), 1);
    }
    EXPECT_TRUE(uploadRequests.isEmpty());
}

TEST_F(StoreManualImportServiceTest, OnlyRegularFilesAreOpenedAndTheQueueGoesOn)
{
    dicom(QStringLiteral("study/a.dcm"));
    const QStringList pipes{home.filePath(QStringLiteral("study/pipe.dcm")), home.filePath(QStringLiteral("study/pipe.zip"))};
    for (const QString& pipe : pipes)
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Listening creates a socket file named like a DICOM file inside study.
    QLocalServer socket;
    ASSERT_TRUE(socket.listen(home.filePath(QStringLiteral("study/socket.dcm"))));

    // Two pipes, the socket and /dev/null are four special files that must be counted as
    // skipped_special_files without being opened; only a.dcm is a candidate.
    service.importItems({home.filePath(QStringLiteral("study")), QStringLiteral("/dev/null")},
                        StoreManualImportService::dropTrigger);
    const bool finished = logger.waitForEvents(2);
    if (!finished) {
        // A reader stuck on a pipe sees its end once a writer came and went: the test ends either way.
        for (const QString& pipe : pipes) {
            // A non-blocking open for writing succeeds only while a reader has the pipe open;
            // opening and closing lets a reader stuck in open or read see end of file, so
            // waitUntilIdle below returns even after a hang.
            const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                ::close(writer);
        }
    }
    service.waitUntilIdle();
    ASSERT_TRUE(finished) << "the import hung on a pipe";
    const GatewayLogEvent summary = logger.events()[1];
    EXPECT_EQ(summary.action, GatewayLogAction::importSucceeded);
    // The import succeeded, yet skipped special files lower the summary to a warning.
    EXPECT_EQ(summary.level, GatewayLogLevel::warning);
    EXPECT_EQ(summary.details.value_or(QMap<QString, QString>()), (QMap<QString, QString>{{"trigger", "drag_drop"},
                                                       {"selected_items", "2"},
                                                       {"candidate_files", "1"},
                                                       {"imported_files", "1"},
                                                       {"skipped_files", "0"},
                                                       {"skipped_special_files", "4"}}));

    logger.clear();
    // A second import after the special files must run normally, showing the queue was not left
    // stuck.
    const QMap<QString, QString> next = importAndSummarise({dicom(QStringLiteral("later.dcm"))});
    EXPECT_EQ(next.value(QStringLiteral("imported_files")), QStringLiteral("1"));
}

TEST_F(StoreManualImportServiceTest, WhyAnArchiveWasNotUnpackedIsNamedInTheSummary)
{
    // 32 MiB of zeros compress to under 1 MiB, as asserted below, so the archive's ratio of
    // unpacked to packed size is far beyond what is allowed.
    text(QStringLiteral("bomb/zeros.bin"), QByteArray(32 << 20, '\0'));
    const QString bomb = zipOf(QStringLiteral("bomb"));
    ASSERT_LT(QFileInfo(bomb).size(), 1 << 20);
    QDir().mkpath(home.filePath(QStringLiteral("nothing")));
    const QString noEntries = zipOf(QStringLiteral("nothing"));
    const QString emptyFile = text(QStringLiteral("empty.zip"), "");
    const QString textFile = text(QStringLiteral("notes.zip"), "only text");
    const QString dicomFile = dicom(QStringLiteral("image.zip"));
    const QString beside = dicom(QStringLiteral("beside.dcm"));

    // Each case gives the paths to import and the expected summary; an empty string means the key
    // is absent, since QMap::value returns an empty QString for a missing key.
    const struct {
        const char* name;
        QStringList paths;
        GatewayLogAction action;
        GatewayLogLevel level;
        QString reason;     // empty: none
        QString problems;   // empty: none
        QString candidates;
        QString imported;   // empty: not reported
    } cases[] = {
        {"a zip bomb", {bomb}, GatewayLogAction::importFailed, GatewayLogLevel::warning,
         "archive_compression_ratio_exceeded", "archive_compression_ratio_exceeded", "0", ""},
        {"an empty file named .zip", {emptyFile}, GatewayLogAction::importFailed, GatewayLogLevel::warning,
         "archive_empty", "archive_empty", "0", ""},
        {"an archive without entries", {noEntries}, GatewayLogAction::importFailed, GatewayLogLevel::warning,
         "archive_empty", "archive_empty", "0", ""},
        {"a text file named .zip", {textFile}, GatewayLogAction::importFailed, GatewayLogLevel::warning,
         "no_dicom_detected", "not_an_archive", "1", "0"},
        {"a DICOM file named .zip", {dicomFile}, GatewayLogAction::importSucceeded, GatewayLogLevel::info, "", "", "1",
         "1"},
        {"a zip bomb beside a DICOM file", {bomb, beside}, GatewayLogAction::importSucceeded, GatewayLogLevel::warning,
         "", "archive_compression_ratio_exceeded", "1", "1"},
        {"two problems", {emptyFile, bomb}, GatewayLogAction::importFailed, GatewayLogLevel::warning, "archive_empty",
         "archive_empty,archive_compression_ratio_exceeded", "0", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logger.clear();
        const QMap<QString, QString> summary = importAndSummarise(c.paths);
        EXPECT_EQ(logger.events().value(1).action, c.action);
        EXPECT_EQ(logger.events().value(1).level, c.level);
        EXPECT_EQ(summary.value(QStringLiteral("reason")), c.reason);
        EXPECT_EQ(summary.value(QStringLiteral("archive_problems")), c.problems);
        EXPECT_EQ(summary.value(QStringLiteral("candidate_files")), c.candidates);
        EXPECT_EQ(summary.value(QStringLiteral("imported_files")), c.imported);
    }
    EXPECT_TRUE(leftoverTemporaryFolders().isEmpty()) << leftoverTemporaryFolders().join(',').toStdString();
}

TEST_F(StoreManualImportServiceTest, AnArchiveNeedingMoreThanTheFreeDiskSpaceIsNotUnpacked)
{
    ArchiveExtractor::Limits limits;
    limits.minFreeBytes = 8 << 20;
    // The service made here gets no callbacks and requires 8 MiB to stay free after unpacking.
    StoreManualImportService importer(dbService, emitter, {}, {}, limits);
    const QString smallDisk = home.filePath(QStringLiteral("small-disk"));
    QDir().mkpath(smallDisk);
    // TMPDIR points at the folder the tmpfs will cover, so temporary folders land on the small
    // disk during each run.
    qputenv("TMPDIR", QFile::encodeName(smallDisk));

    const struct {
        const char* name;
        qsizetype size;
        QString reason;
    } cases[] = {
        {"room enough", 2 << 20, "no_dicom_detected"},
        {"more than the disk has free beyond its margin", 12 << 20, "not_enough_disk_space"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = QStringLiteral("random-") + QString::number(c.size);
        randomFile(folder + QStringLiteral("/random.bin"), c.size);
        const QString archive = zipOf(folder);
        QMap<QString, QString> summary;
        // The import runs on the confined thread because only that thread sees the 16 MiB tmpfs;
        // the archive itself stays in home.
        onSmallDisk(smallDisk, "16m", [&] { summary = runAndSummarise(importer, {archive}); });
        EXPECT_EQ(summary.value(QStringLiteral("reason")), c.reason);
    }
}

TEST_F(StoreManualImportServiceTest, FileSystemsThatKeepNoModesDoNotStopArchiveImports)
{
    dicom(QStringLiteral("modes/study/a.dcm"));
    const QString archive = zipOf(QStringLiteral("modes"));
    const struct {
        const char* name;
        int error;
        bool warned;
    } cases[] = {
        {"mode changes refused", EPERM, true},
        {"mode changes not supported", EOPNOTSUPP, true},
        {"mode changes ignored", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QMap<QString, QString> summary;
        withoutModeChanges(c.error, [&] { summary = runAndSummarise(service, {archive}); });
        // Index 0 because runAndSummarise yields only the summary event.
        EXPECT_EQ(logger.events().value(0).action, GatewayLogAction::importSucceeded);
        EXPECT_EQ(summary.value(QStringLiteral("imported_files")), QStringLiteral("1"));
        EXPECT_EQ(summary.contains(QStringLiteral("private_mode_not_kept")), c.warned);
        EXPECT_EQ(logger.events().value(0).level, c.warned ? GatewayLogLevel::warning : GatewayLogLevel::info);
    }
    EXPECT_TRUE(leftoverTemporaryFolders().isEmpty());
}

TEST_F(StoreManualImportServiceTest, NothingSelectedWritesNothing)
{
    // An empty selection writes no event at all, not even a start.
    service.importItems({}, StoreManualImportService::dropTrigger);
    service.waitUntilIdle();
    EXPECT_TRUE(logger.events().isEmpty());
}

TEST_F(StoreManualImportServiceTest, WhatThePanelChoosesIsImportedAsAManualUpload)
{
    // The panel returns a file and its own folder; the file is imported once, so one image is
    // stored.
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
    // A cancelled panel is still opened and counted but writes no events.
    service.presentImportPanel();
    service.waitUntilIdle();
    EXPECT_EQ(panelsOpened, 2);
    EXPECT_TRUE(logger.events().isEmpty());
}

TEST_F(StoreManualImportServiceTest, ArchiveEntriesOfAnyNameAreImportedOrSkippedWithTheirReasonAndNothingStays)
{
    const QString first = dicom(QStringLiteral("first.dcm"));
    const QString second = dicom(QStringLiteral("second.dcm"));
    const QString third = dicom(QStringLiteral("third.dcm"));
    QByteArray deep;
    // Forty levels of 120 bytes plus a slash give a 4840-byte prefix before "deep.dcm", long
    // enough to be skipped as entry_name_too_long.
    for (int level = 0; level < 40; ++level)
        deep += QByteArray(120, 'd') + '/';
    // As a zip tool of Windows writes a name in its code page: the placeholder's bytes become the name's.
    QByteArray windows = zipNamed({{"study/Patient_MXller.dcm", first}, {"study/plain.dcm", second}, {deep + "deep.dcm", third}});
    // A zip stores each entry name twice, in its local header and in the central directory, so
    // both copies must be patched.
    ASSERT_EQ(windows.count("Patient_MXller"), 2);
    // The replacement has the same length as the placeholder, so every offset and length field in
    // the archive stays right.
    windows.replace("Patient_MXller", "Patient_M\x81ller");
    const QString windowsZip = text(QStringLiteral("windows.zip"), windows);
    // Cut 200 bytes after the first name, in the first local header, the archive loses its central
    // directory and must be reported as damaged with no candidates.
    const QString cutZip = text(QStringLiteral("cut.zip"), windows.left(windows.indexOf("Patient_M\x81ller") + 200));

    const struct {
        const char* name;
        QString archive;
        QMap<QString, QString> expected;   // the summary's entries checked
    } cases[] = {
        {"a name in a code page and a path too long", windowsZip,
         {{"imported_files", "2"}, {"skipped_archive_entries", "1"}, {"archive_entry_problems", "entry_name_too_long"}}},
        {"a damaged archive with a name in a code page", cutZip, {{"reason", "archive_damaged"}, {"candidate_files", "0"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logger.clear();
        const QMap<QString, QString> summary = importAndSummarise({c.archive});
        for (auto entry = c.expected.constBegin(); entry != c.expected.constEnd(); ++entry)
            EXPECT_EQ(summary.value(entry.key()), entry.value()) << entry.key().toStdString();
        // Checked after each case, so a damaged archive must also leave no temporary folder
        // behind.
        EXPECT_TRUE(leftoverTemporaryFolders().isEmpty()) << leftoverTemporaryFolders().join(',').toStdString();
    }
}

TEST_F(StoreManualImportServiceTest, FoldersLeftByAnImportThatDiedAreRemovedWhenTheServiceStarts)
{
    // Waiting first keeps the fixture service's start-up clean-up from removing the folder made
    // below before the restarted service runs.
    service.waitUntilIdle();   // the running service's own clean-up at its start is over
    const QString leftover = temporaryRoot + QStringLiteral("/BrivelGatewayManualImport-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // text takes a path relative to home, so the leftover path is converted to one.
    text(QDir(home.path()).relativeFilePath(leftover + QStringLiteral("/extracted/a.dcm")), "patient data");
    // Made by a process of an earlier boot of the computer.
    text(QDir(home.path()).relativeFilePath(leftover + QStringLiteral("/owner")), "00000000-0000-0000-0000-000000000000 1 1\n");
    ASSERT_EQ(leftoverTemporaryFolders().size(), 1);

    // The clean-up runs as this service's first job, which waitUntilIdle waits for.
    StoreManualImportService restarted(dbService, emitter, {});
    restarted.waitUntilIdle();
    EXPECT_TRUE(leftoverTemporaryFolders().isEmpty()) << leftoverTemporaryFolders().join(',').toStdString();
}

TEST_F(StoreManualImportServiceTest, FilesAreImportedWhateverBytesTheirNamesHold)
{
    // "Müller" as a Latin-1 system (0xFC) and a DOS code page (0x81) write it, beside names in UTF-8.
    renameToBytes(dicom(QStringLiteral("made/1.dcm")), "names/M\xFCller.dcm");
    renameToBytes(dicom(QStringLiteral("made/2.dcm")), "names/M\x81ller.dcm");
    dicom(QStringLiteral("names/ok.dcm"));
    // The named folder holds a byte-named folder with a.dcm, a byte-named archive holding b.dcm,
    // and a UTF-8 Müller.dcm: three candidates, the archive itself not counted.
    renameToBytes(dicom(QStringLiteral("made/3.dcm")), "named/M\xFCller/a.dcm");
    dicom(QStringLiteral("archived/b.dcm"));
    renameToBytes(zipOf(QStringLiteral("archived")), "named/Archiv-M\x81ller.zip");
    dicom(QStringLiteral("named/M\u00FCller.dcm"));

    const struct {
        const char* name;
        QString folder;
        QString files;
    } cases[] = {
        {"files beside a UTF-8 one", home.filePath(QStringLiteral("names")), "3"},
        {"a folder and an archive so named", home.filePath(QStringLiteral("named")), "3"},
    };
    // Copied into a string because the pointer setlocale returns may be overwritten by the next
    // call.
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    // Each folder is imported under a UTF-8 locale and under the plain C locale, so decoding of
    // names must not depend on the locale.
    for (const char* systemLocale : {"C.UTF-8", "C"}) {
        ASSERT_TRUE(std::setlocale(LC_ALL, systemLocale));
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " under " + systemLocale);
            logger.clear();
            const QMap<QString, QString> summary = importAndSummarise({c.folder});
            EXPECT_EQ(summary.value(QStringLiteral("candidate_files")), c.files);
            EXPECT_EQ(summary.value(QStringLiteral("imported_files")), c.files);
            EXPECT_EQ(summary.value(QStringLiteral("skipped_files")), QStringLiteral("0"));
            EXPECT_EQ(logger.events().value(1).level, GatewayLogLevel::info);
        }
    }
    std::setlocale(LC_ALL, locale.c_str());
    // Six distinct files, three per folder, though each folder was imported under both locales.
    EXPECT_EQ(db->totalCounts().images, 6) << "each file once, whichever import met it";
    EXPECT_TRUE(leftoverTemporaryFolders().isEmpty());
}

TEST_F(StoreManualImportServiceTest, EntriesThatCannotBeOpenedAreCountedWithoutTheirNamesAndMakeTheSummaryAWarning)
{
    // A link to nothing and a link to itself cannot be opened whoever runs the test (root reads any file).
    dicom(QStringLiteral("study/a.dcm"));
    // A link to a missing target and a link to itself are both candidates that can never be
    // opened.
    ASSERT_TRUE(QFile::link(home.filePath(QStringLiteral("gone.dcm")), home.filePath(QStringLiteral("study/b.dcm"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("loop"), home.filePath(QStringLiteral("study/loop"))));
    QDir().mkpath(home.filePath(QStringLiteral("nothing-readable")));
    ASSERT_TRUE(QFile::link(home.filePath(QStringLiteral("gone.dcm")), home.filePath(QStringLiteral("nothing-readable/c.dcm"))));

    const struct {
        const char* name;
        QString folder;
        GatewayLogAction action;
        QMap<QString, QString> summary;
    } cases[] = {
        {"beside a file that is imported", home.filePath(QStringLiteral("study")), GatewayLogAction::importSucceeded,
         {{"trigger", "drag_drop"}, {"selected_items", "1"}, {"candidate_files", "3"}, {"imported_files", "1"},
          {"skipped_files", "2"}, {"unreadable_entries", "2"}}},
        {"alone", home.filePath(QStringLiteral("nothing-readable")), GatewayLogAction::importFailed,
         {{"trigger", "drag_drop"}, {"selected_items", "1"}, {"candidate_files", "1"}, {"imported_files", "0"},
          {"skipped_files", "1"}, {"unreadable_entries", "1"}, {"reason", "no_dicom_detected"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logger.clear();
        // The whole map is compared, so unreadable entries appear only as a count and none of
        // their names may enter the summary.
        EXPECT_EQ(importAndSummarise({c.folder}), c.summary);
        EXPECT_EQ(logger.events().value(1).action, c.action);
        // Unreadable entries make the summary a warning whether the import succeeded or failed.
        EXPECT_EQ(logger.events().value(1).level, GatewayLogLevel::warning);
    }
}
