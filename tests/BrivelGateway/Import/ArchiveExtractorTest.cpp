/*
 * Tests ArchiveExtractor on archives built during the test: zips come from a Python child process
 * that writes any entry name or file type, and rar 4 and rar 5 archives are built byte by byte
 * with a local CRC-32. The fixture points TMPDIR at a folder in the test's home, so extraction
 * folders land where importFolders() can list them. The tests check what was unpacked, counted,
 * skipped or refused, the permissions given, and that failed or finished work leaves no folder
 * behind. Limits are counted per extractor instance, so several tests make a fresh extractor for
 * each case and check that its folders are gone once it goes out of scope.
 */
#include "BrivelGateway/Import/ArchiveExtractor.h"

#include "BrivelGateway/Import/ArchiveExtractionError.h"
#include "BrivelGateway/Import/ExtractionFolderOwner.h"
#include "tests/support/DicomFixture.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <optional>

namespace {

using Kind = ArchiveExtractionError::Kind;

// One zip entry; the mode's file type decides what it is (0100000 file, 0040000 folder, 0120000 link,
// 0010000 fifo, 0020000 device), its data a link's target.
struct ZipEntry {
    QByteArray name;
    QByteArray data;
    // The default is a plain file readable by all and writable by its owner; the tests still
    // expect 0600 on disk whatever mode an entry carries.
    int mode = 0100644;
    bool deflate = false;
    qint64 zeros = 0;               // appended to data: how a bomb is made
};

// Written by Python's zipfile, which writes any name it is given, "../" and absolute ones included.
const char* const zipWriter = R"(
import base64, json, sys, zipfile
spec = json.load(sys.stdin)
with zipfile.ZipFile(spec["path"], "w") as archive:
    for entry in spec["entries"]:
        info = zipfile.ZipInfo(entry["name"], (2025, 1, 1, 0, 0, 0))
        info.create_system = 3
        info.external_attr = entry["mode"] << 16
        info.compress_type = zipfile.ZIP_DEFLATED if entry["deflate"] else zipfile.ZIP_STORED
        archive.writestr(info, base64.b64decode(entry["data"]) + b"\0" * entry["zeros"])
)";

// A failed open is recorded with EXPECT rather than ASSERT so the helper can still return a value,
// an empty array in that case.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Makes the parent folders first so inputs under in/ need no setup; an ASSERT here ends only this
// helper, not the calling test.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Hands python3 a JSON spec on stdin. Data travels as base64 because JSON carries text only, and
// Python appends the zeros, so a 64 MiB bomb never crosses the pipe. The archive goes to a scratch
// path, is read back and is deleted, so only its bytes are returned.
QByteArray zip(const QList<ZipEntry>& entries, const QString& scratchPath)
{
    QJsonArray list;
    for (const ZipEntry& entry : entries) {
        list.append(QJsonObject{{"name", QString::fromUtf8(entry.name)},
                                {"data", QString::fromLatin1(entry.data.toBase64())},
                                {"mode", entry.mode},
                                {"deflate", entry.deflate},
                                {"zeros", entry.zeros}});
    }
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(zipWriter)});
    python.write(QJsonDocument(QJsonObject{{"path", scratchPath}, {"entries", list}}).toJson());
    python.closeWriteChannel();
    // Waits up to 30 seconds; a timeout, crash or non-zero exit is reported with Python's error
    // output, yet whatever the scratch file holds is still read and returned.
    const bool finished = python.waitForFinished(30000);
    EXPECT_TRUE(finished && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0)
        << python.readAllStandardError().toStdString();
    const QByteArray bytes = readAll(scratchPath);
    QFile::remove(scratchPath);
    return bytes;
}

// Bitwise CRC-32, one bit per step: 0u - (crc & 1u) is all ones when the low bit is set and zero
// otherwise, so the polynomial is XORed in only on a set bit, without a branch. Starting from all
// ones and inverting at the end belong to the checksum that zip and rar carry.
quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Writes the low bytes of value, least significant first: 0x8000 with bytes 2 gives 0x00 then
// 0x80, and any bytes above the count are dropped.
void appendLittleEndian(QByteArray& out, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// Writes value 7 bits at a time, low bits first, and sets the high bit on every byte but the last:
// 300 gives 0xAC 0x02. Because the body runs before the test, 0 still writes one 0x00 byte.
void appendVarInt(QByteArray& out, quint64 value)
{
    do {
        quint8 byte = value & 0x7F;
        value >>= 7;
        out.append(char(value ? byte | 0x80 : byte));
    } while (value);
}

struct StoredFile {
    QByteArray name;
    QByteArray data;
};

// A rar 4 archive of stored (uncompressed) files made by a Unix host.
QByteArray rar4(const QList<StoredFile>& files)
{
    QByteArray out("Rar!\x1A\x07\x00", 7);
    // Each block is the low half of the CRC-32 of the header bytes, as two bytes, followed by
    // those bytes.
    const auto block = [&out](const QByteArray& header) {   // the header from its type on
        appendLittleEndian(out, crc32(header) & 0xFFFF, 2);
        out += header;
    };
    QByteArray archiveHeader("\x73", 1);
    appendLittleEndian(archiveHeader, 0, 2);                 // flags
    // 13 is the two CRC bytes that block() puts in front plus the 11 written here: 1 + 2 + 2 + 6.
    appendLittleEndian(archiveHeader, 13, 2);                // header size
    appendLittleEndian(archiveHeader, 0, 6);                 // reserved
    block(archiveHeader);
    for (const StoredFile& file : files) {
        QByteArray header("\x74", 1);
        appendLittleEndian(header, 0x8000, 2);
        // The size counts the two CRC bytes plus 30 fixed bytes plus the name, so the 11-byte name
        // study/a.dcm gives 43.
        appendLittleEndian(header, 32 + file.name.size(), 2);
        appendLittleEndian(header, file.data.size(), 4);     // packed
        appendLittleEndian(header, file.data.size(), 4);     // unpacked
        header.append('\x03');                               // Unix
        appendLittleEndian(header, crc32(file.data), 4);
        appendLittleEndian(header, 0x5A210000, 4);           // 2025-01-01 in DOS time
        header.append(char(20));                             // version to unpack
        header.append('\x30');                               // stored
        appendLittleEndian(header, file.name.size(), 2);
        appendLittleEndian(header, 0100644, 4);
        header += file.name;
        block(header);
        // The data follows its header unchanged because the method is stored, which is why the
        // packed and unpacked sizes above are equal.
        out += file.data;
    }
    QByteArray end("\x7B", 1);
    appendLittleEndian(end, 0x4000, 2);
    // 7 is this end block's whole size: 2 CRC bytes plus 1 + 2 + 2.
    appendLittleEndian(end, 7, 2);
    block(end);
    return out;
}

// A rar 5 archive of stored files made by a Unix host.
QByteArray rar5(const QList<StoredFile>& files)
{
    QByteArray out("Rar!\x1A\x07\x01\x00", 8);
    // Unlike rar 4, the CRC is four bytes and also covers the header's size field, so the size is
    // written into sized before the CRC is taken.
    const auto block = [&out](const QByteArray& header) {   // the header from its type on
        QByteArray sized;
        appendVarInt(sized, quint64(header.size()));
        sized += header;
        appendLittleEndian(out, crc32(sized), 4);
        out += sized;
    };
    QByteArray archiveHeader;
    appendVarInt(archiveHeader, 1);                          // main archive header
    appendVarInt(archiveHeader, 0);                          // header flags
    appendVarInt(archiveHeader, 0);                          // archive flags
    block(archiveHeader);
    for (const StoredFile& file : files) {
        QByteArray header;
        appendVarInt(header, 2);                             // file header
        appendVarInt(header, 0x0002);                        // a data area follows
        // The data area's size, whose presence the flag above announces; it equals the unpacked
        // size because the data is stored.
        appendVarInt(header, quint64(file.data.size()));
        appendVarInt(header, 0x0004);                        // CRC32 present
        appendVarInt(header, quint64(file.data.size()));     // unpacked size
        appendVarInt(header, 0100644);                       // attributes
        appendLittleEndian(header, crc32(file.data), 4);
        appendVarInt(header, 0);                             // compression: stored
        appendVarInt(header, 1);                             // Unix
        appendVarInt(header, quint64(file.name.size()));
        header += file.name;
        block(header);
        out += file.data;
    }
    QByteArray end;
    appendVarInt(end, 5);
    appendVarInt(end, 0);
    appendVarInt(end, 0);
    block(end);
    return out;
}

// lstat reports a link's own mode rather than its target's. The mask keeps all 07777 bits, so a
// set-user-id bit carried over from an archive would make an expected 0600 fail.
int permissionsOf(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return int(status.st_mode & 07777);
}

// Every file and folder below the folder, relative to it, folders with a trailing "/".
QStringList treeOf(const QString& folder)
{
    QStringList tree;
    // Hidden and system entries are listed too, so nothing unpacked can escape the comparison; any
    // link found fails, because the tests expect only files and folders.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        EXPECT_FALSE(info.isSymLink()) << info.filePath().toStdString();
        tree << QDir(folder).relativeFilePath(info.filePath()) + (info.isDir() ? QStringLiteral("/") : QString());
    }
    // Sorted so the comparison does not depend on the order in which the iterator walks the disk.
    tree.sort();
    return tree;
}

// Maps each file's path relative to the folder to its bytes; folders are left out, and QMap keeps
// its keys sorted, so two maps compare equal whatever the walk order.
QMap<QString, QByteArray> filesOf(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readAll(path));
    }
    return files;
}

// What unpacking the archive threw; nothing when it was unpacked.
std::optional<Kind> failureOf(ArchiveExtractor& extractor, const QString& archive)
{
    // On success the result is discarded, but the extractor keeps the folder it made, so
    // importFolders() still counts it.
    try {
        (void)extractor.extractArchive(archive);
        return std::nullopt;
    } catch (const ArchiveExtractionError& error) {
        return error.kind();
    }
}

// What one import's walk meets when it unpacks an archive and every archive found inside, in its order.
struct Walk {
    QList<int> depths;
    QList<Kind> failures;
    QStringList files;
};

// Works as one import does: it takes the last path off the work list, unpacks it if its name is an
// archive's and queues every file found inside, or else records the file's name. A refused archive
// is recorded by kind and its contents are never seen, so a walk that goes too deep ends with a
// single failure.
Walk unpackAll(ArchiveExtractor& extractor, const QString& archive)
{
    Walk walk;
    QStringList work{archive};
    while (!work.isEmpty()) {
        const QString next = work.takeLast();
        if (!ArchiveExtractor::isArchive(next)) {
            walk.files << QFileInfo(next).fileName();
            continue;
        }
        try {
            // The walk passes only the path, so the extractor works out the depth itself from the
            // archive lying inside one of its own folders.
            const ArchiveExtraction extraction = extractor.extractArchive(next);
            walk.depths << extraction.depth;
            QDirIterator it(extraction.extractedFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext())
                work << it.next();
        } catch (const ArchiveExtractionError& error) {
            walk.failures << error.kind();
        }
    }
    return walk;
}

class ArchiveExtractorTest : public ::testing::Test {
protected:
    // Points TMPDIR at tmp/ inside the test's home before any extractor exists, so extraction
    // folders land where importFolders() looks.
    ArchiveExtractorTest()
    {
        QDir().mkpath(temporary());
        qputenv("TMPDIR", QFile::encodeName(temporary()));
    }
    // Restores TMPDIR as it was before the test and unsets it if it was not set, so later tests
    // see no change.
    ~ArchiveExtractorTest() override
    {
        if (m_savedTemporary)
            qputenv("TMPDIR", *m_savedTemporary);
        else
            qunsetenv("TMPDIR");
    }

    QString temporary() const { return home.filePath(QStringLiteral("tmp")); }
    QString input(const QString& name) const { return home.filePath(QStringLiteral("in/") + name); }

    // Folders of unpacked archives that are still there.
    QStringList importFolders() const
    {
        // Matches on the name prefix with every entry type, so a leftover file or link with that
        // prefix would count as well.
        return QDir(temporary()).entryList({QStringLiteral("BrivelGatewayManualImport-*")},
                                           QDir::AllEntries | QDir::Hidden | QDir::System);
    }

    // Has the fixture write its image to a file in the home, reads it back and deletes the file,
    // so only the bytes remain and no stray file shows in any tree.
    QByteArray dicom()
    {
        const QString path = home.filePath(QStringLiteral("fixture.dcm"));
        DicomFixture::grey16().writeTo(path);
        const QByteArray bytes = readAll(path);
        QFile::remove(path);
        return bytes;
    }

    // The scratch zip sits in the home outside tmp/ and in/, so it never counts as an import
    // folder.
    QByteArray zip(const QList<ZipEntry>& entries) { return ::zip(entries, home.filePath(QStringLiteral("made.zip"))); }

    QString writeInput(const QString& name, const QByteArray& bytes)
    {
        writeAll(input(name), bytes);
        return input(name);
    }

    TestHome home;

private:
    // A default member initializer runs before the constructor body, so this captures TMPDIR
    // before the constructor replaces it.
    std::optional<QByteArray> m_savedTemporary =
        qEnvironmentVariableIsSet("TMPDIR") ? std::optional(qgetenv("TMPDIR")) : std::nullopt;
};

TEST_F(ArchiveExtractorTest, UnpacksFoldersAndNestedArchivesIntoPrivateFoldersRemovedAfterwards)
{
    const QByteArray first = dicom(), second = dicom(), third = dicom();
    const QByteArray inner = zip({{"c.dcm", third}});
    const QByteArray outerBytes = zip({
        {"study/", {}, 040755},
        {"study/a.dcm", first, 0100755, true},
        {"study/series/b.dcm", second, 0104777},       // set-user-id and writable by all in the archive
        {"inner.zip", inner},
    });
    const QString outer = writeInput(QStringLiteral("outer.zip"), outerBytes);

    ArchiveExtractor extractor;
    const ArchiveExtraction extraction = extractor.extractArchive(outer);
    // The chosen archive is depth 0; the nested zip is one of the 3 extracted files and is not
    // unpacked by this call.
    EXPECT_EQ(extraction.depth, 0);
    EXPECT_EQ(extraction.extractedFiles, 3);
    EXPECT_EQ(extraction.skippedEntries, 0);
    EXPECT_EQ(QFileInfo(extraction.temporaryFolder).path(), temporary());
    // The folder's name is the prefix followed by an upper-case UUID, the same shape the leftover
    // test gives the folders it expects to be removed.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^BrivelGatewayManualImport-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"))
                    .match(QFileInfo(extraction.temporaryFolder).fileName())
                    .hasMatch())
        << extraction.temporaryFolder.toStdString();
    EXPECT_EQ(extraction.extractedFolder, extraction.temporaryFolder + QStringLiteral("/extracted"));
    EXPECT_EQ(filesOf(extraction.extractedFolder),
              (QMap<QString, QByteArray>{{"study/a.dcm", first}, {"study/series/b.dcm", second}, {"inner.zip", inner}}));
    // Folders come out 0700 and files 0600 whatever modes the archive stored, including 0755 and
    // the set-user-id 0104777 entry.
    for (const QString& folder : {extraction.temporaryFolder, extraction.extractedFolder,
                                  extraction.extractedFolder + "/study", extraction.extractedFolder + "/study/series"})
        EXPECT_EQ(permissionsOf(folder), 0700) << folder.toStdString();
    for (const char* file : {"/study/a.dcm", "/study/series/b.dcm", "/inner.zip"})
        EXPECT_EQ(permissionsOf(extraction.extractedFolder + QLatin1String(file)), 0600) << file;

    // A file from the first extraction unpacks at depth 1 into a folder of its own, so two folders
    // exist until cleanup.
    const ArchiveExtraction nested = extractor.extractArchive(extraction.extractedFolder + "/inner.zip");
    EXPECT_EQ(nested.depth, 1);
    EXPECT_NE(nested.temporaryFolder, extraction.temporaryFolder);
    EXPECT_EQ(filesOf(nested.extractedFolder), (QMap<QString, QByteArray>{{"c.dcm", third}}));
    EXPECT_EQ(importFolders().size(), 2);

    // Cleanup removes both folders but leaves the input archive alone, as the byte comparison
    // after it checks.
    extractor.removeTemporaryFolders();
    EXPECT_TRUE(importFolders().isEmpty());
    EXPECT_EQ(readAll(outer), outerBytes);
}

TEST_F(ArchiveExtractorTest, RecognisesZipAndRarByExtensionInAnyCase)
{
    const struct {
        const char* name;
        bool isArchive;
    } cases[] = {
        {"/in/a.zip", true},   {"/in/A.ZIP", true},   {"/in/b.Rar", true},  {"/in/a.tar.zip", true},
        {"/in/a.7z", false},   {"/in/a.tar", false},  {"/in/zip", false},   {"/in/a.zip.dcm", false},
        {"/in/a.zipx", false}, {"/in.zip/a", false},
    };
    // Only the extension of the final name counts, in any letter case: a .zip folder in the path,
    // .zip further inside the name, or zipx do not make an archive.
    for (const auto& c : cases)
        EXPECT_EQ(ArchiveExtractor::isArchive(QString::fromLatin1(c.name)), c.isArchive) << c.name;

    const QByteArray image = dicom();
    ArchiveExtractor extractor;
    const QString capitals = writeInput(QStringLiteral("STUDY.ZIP"), zip({{"IMAGE.DCM", image}}));
    EXPECT_EQ(filesOf(extractor.extractArchive(capitals).extractedFolder),
              (QMap<QString, QByteArray>{{"IMAGE.DCM", image}}));

    // A zip named .7z is refused by its name before any folder is made, so the one folder left is
    // the STUDY.ZIP extraction's.
    const QString other = writeInput(QStringLiteral("study.7z"), zip({{"image.dcm", image}}));
    EXPECT_EQ(failureOf(extractor, other), Kind::unsupportedArchiveType);
    EXPECT_EQ(importFolders().size(), 1);
}

TEST_F(ArchiveExtractorTest, EntriesThatLeadOutsideOrAreNotPlainFilesAreSkippedAndCounted)
{
    // Never created: the absolute entry and the link point into it, and it must still not exist
    // afterwards.
    const QString outside = home.filePath(QStringLiteral("outside"));
    const QByteArray image = dicom();
    const QString archive = writeInput(QStringLiteral("hostile.zip"), zip({
        {"../escape.txt", "out"},
        {"study/../../escape-deeper.txt", "out"},
        {QFile::encodeName(outside) + "/absolute.txt", "out"},
        {"link-out", QFile::encodeName(outside), 0120777},
        {"up", "..", 0120777},
        {"up/through-link.txt", "in"},                // "up" was skipped, so this makes a real folder
        {"device", {}, 0020644},
        {"block-device", {}, 0060644},
        {"./ok/./image.dcm", image},
    }));

    ArchiveExtractor extractor;
    const ArchiveExtraction extraction = extractor.extractArchive(archive);
    // 7 are skipped: the two that climb out with .., the absolute path, both links and the two
    // device entries. The 2 extracted are ok/image.dcm, with its ./ parts dropped, and
    // up/through-link.txt.
    EXPECT_EQ(extraction.skippedEntries, 7);
    EXPECT_EQ(extraction.extractedFiles, 2);
    EXPECT_EQ(treeOf(extraction.extractedFolder),
              (QStringList{"ok/", "ok/image.dcm", "up/", "up/through-link.txt"}));
    EXPECT_EQ(readAll(extraction.extractedFolder + "/ok/image.dcm"), image);
    // The temporary folder's tree starts with extracted/, and tmp/ holds only this extraction's
    // folder, so no entry landed beside them.
    EXPECT_EQ(treeOf(extraction.temporaryFolder).first(), QStringLiteral("extracted/"));
    EXPECT_EQ(QDir(temporary()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QFileInfo(extraction.temporaryFolder).fileName()});
    EXPECT_FALSE(QFileInfo::exists(outside));
    // Searches the whole home for anything named escape*, wherever a skipped entry might have been
    // written.
    QDirIterator everywhere(home.path(), {QStringLiteral("escape*")}, QDir::AllEntries | QDir::Hidden | QDir::System,
                            QDirIterator::Subdirectories);
    EXPECT_FALSE(everywhere.hasNext()) << everywhere.next().toStdString();
}

TEST_F(ArchiveExtractorTest, ResourceForksStoredBesideTheFilesAreNotUnpacked)
{
    const QByteArray image = dicom();
    const QString archive = writeInput(QStringLiteral("made-on-a-mac.zip"), zip({
        {"study/a.dcm", image},
        {"__MACOSX/", {}, 040755},
        {"__MACOSX/study/._a.dcm", "Mac OS X resource fork"},
    }));
    ArchiveExtractor extractor;
    const ArchiveExtraction extraction = extractor.extractArchive(archive);
    // The __MACOSX folder and its ._ file are dropped without counting as skipped entries.
    EXPECT_EQ(treeOf(extraction.extractedFolder), (QStringList{"study/", "study/a.dcm"}));
    EXPECT_EQ(extraction.skippedEntries, 0);
}

TEST_F(ArchiveExtractorTest, DamagedArchivesFailAndLeaveNothingBehind)
{
    const QByteArray first = dicom(), second = dicom();
    const QByteArray stored = zip({{"study/a.dcm", first}, {"study/b.dcm", second}});
    const QByteArray deflated = zip({{"study/a.dcm", first, 0100644, true}, {"study/b.dcm", second, 0100644, true}});
    // XORs one byte with 0x5A, which always changes it because 0x5A is non-zero.
    const auto flipped = [](QByteArray bytes, qsizetype at) {
        bytes[at] = char(bytes[at] ^ 0x5A);
        return bytes;
    };
    // Where the second image's bytes start in the stored zip, so the cut and the changed byte fall
    // inside its data.
    const qsizetype secondImage = stored.indexOf(second);
    ASSERT_GT(secondImage, 0);

    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"cut off inside the second file", stored.left(secondImage + second.size() / 2)},
        {"a changed byte in stored data", flipped(stored, secondImage + second.size() / 2)},
        {"changed bytes in compressed data", flipped(flipped(deflated, deflated.size() / 3), deflated.size() / 3 + 1)},
    };
    ArchiveExtractor extractor;
    // Each damaged archive must fail as unreadable, leave no folder behind, and leave the input's
    // bytes as they were.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = writeInput(QStringLiteral("damaged.zip"), c.bytes);
        EXPECT_EQ(failureOf(extractor, archive), Kind::unreadableArchive);
        EXPECT_TRUE(importFolders().isEmpty());
        EXPECT_EQ(readAll(archive), c.bytes);
    }

    // A fifo named like a zip and a path that does not exist are also reported as unreadable, not
    // as another kind.
    const QString pipe = input(QStringLiteral("pipe.zip"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_EQ(failureOf(extractor, pipe), Kind::unreadableArchive);
    EXPECT_EQ(failureOf(extractor, input(QStringLiteral("missing.zip"))), Kind::unreadableArchive);
    EXPECT_TRUE(importFolders().isEmpty());

    // The extractor goes on with the next archive of the import.
    const ArchiveExtraction extraction = extractor.extractArchive(writeInput(QStringLiteral("whole.zip"), stored));
    EXPECT_EQ(filesOf(extraction.extractedFolder),
              (QMap<QString, QByteArray>{{"study/a.dcm", first}, {"study/b.dcm", second}}));
}

TEST_F(ArchiveExtractorTest, EmptyArchivesAndFilesThatAreNoArchiveAreToldApart)
{
    const QByteArray image = dicom();
    const struct {
        const char* name;
        QString fileName;
        QByteArray bytes;
        Kind kind;
    } cases[] = {
        {"an empty file", "empty.zip", "", Kind::emptyArchive},
        {"a zip without entries", "nothing.zip", zip({}), Kind::emptyArchive},
        {"text", "notes.zip", "This is not a zip archive.\n", Kind::notAnArchive},
        {"a DICOM file", "image.zip", image, Kind::notAnArchive},
        {"text named like a rar", "notes.rar", "This is not a rar archive.\n", Kind::notAnArchive},
        {"a zip named like a rar", "study.rar", zip({{"image.dcm", image}}), Kind::notAnArchive},
        {"a zip cut off inside its first header", "cut.zip", zip({{"image.dcm", image}}).left(12),
         Kind::unreadableArchive},
    };
    ArchiveExtractor extractor;
    // An empty file counts as an empty archive, just like a zip with no entries. Content that does
    // not match the type its name gives is no archive, so a zip named .rar is no archive. A zip
    // cut to its first 12 bytes is reported as unreadable, not as no archive.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = writeInput(c.fileName, c.bytes);
        EXPECT_EQ(failureOf(extractor, file), c.kind);
        EXPECT_TRUE(importFolders().isEmpty());
        EXPECT_EQ(readAll(file), c.bytes);
    }
}

TEST_F(ArchiveExtractorTest, EntriesPackedFarTighterThanRealFilesAreRefused)
{
    // 10 MiB of random bytes, which deflate cannot shrink; fillRange takes a count of quint32
    // words, so the size is divided by 4, giving 2,621,440 words.
    QByteArray random(10 << 20, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
    const struct {
        const char* name;
        QList<ZipEntry> entries;
        std::optional<Kind> failure;
    } cases[] = {
        {"a zip bomb", {{"bomb.bin", {}, 0100644, true, 64 << 20}}, Kind::compressionRatioExceeded},
        {"a bomb's entry after a real one", {{"random.bin", random}, {"bomb.bin", {}, 0100644, true, 64 << 20}},
         Kind::compressionRatioExceeded},
        {"a small entry packed tightly", {{"zeros.bin", {}, 0100644, true, 4 << 20}}, std::nullopt},
        {"large stored data", {{"random.bin", random}}, std::nullopt},
        {"large deflated data", {{"random.bin", random, 0100644, true}}, std::nullopt},
    };
    // A 64 MiB run of deflated zeros is refused even after a real entry, while 4 MiB of zeros
    // passes, so a tight packing ratio alone does not fail a small entry.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Each case gets its own extractor in an inner scope: a success leaves one folder
            // while the extractor lives, and none may remain once it is destroyed.
            ArchiveExtractor extractor;
            EXPECT_EQ(failureOf(extractor, writeInput(QStringLiteral("archive.zip"), zip(c.entries))), c.failure);
            EXPECT_EQ(importFolders().size(), c.failure ? 0 : 1);
        }
        EXPECT_TRUE(importFolders().isEmpty());
    }
}

TEST_F(ArchiveExtractorTest, ArchivesNestedTooDeeplyStayPacked)
{
    // level0.zip holds level1.zip, which holds level2.zip, ... level5.zip holds deep.dcm.
    QByteArray nested = zip({{"deep.dcm", dicom()}});
    // Wraps from the inside out, each level inside a folder/ subfolder, so level0.zip is the
    // outermost.
    for (int level = 5; level > 0; --level)
        nested = zip({{"folder/level" + QByteArray::number(level) + ".zip", nested}});
    const QString outer = writeInput(QStringLiteral("level0.zip"), nested);

    const struct {
        const char* name;
        std::optional<int> maxNestingDepth;
        QList<int> depths;
        QList<Kind> failures;
        QStringList files;
    } cases[] = {
        {"the default", std::nullopt, {0, 1, 2, 3}, {Kind::nestingTooDeep}, {}},
        {"only the chosen archive", 1, {0}, {Kind::nestingTooDeep}, {}},
        {"deep enough", 6, {0, 1, 2, 3, 4, 5}, {}, {"deep.dcm"}},
    };
    // The expected depths show that depth d is unpacked only when d is below maxNestingDepth: the
    // default reaches 3, a limit of 1 unpacks only the chosen archive, and 6 reaches every level
    // down to deep.dcm.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            ArchiveExtractor::Limits limits;
            if (c.maxNestingDepth)
                limits.maxNestingDepth = *c.maxNestingDepth;
            ArchiveExtractor extractor(limits);
            const Walk walk = unpackAll(extractor, outer);
            EXPECT_EQ(walk.depths, c.depths);
            EXPECT_EQ(walk.failures, c.failures);
            EXPECT_EQ(walk.files, c.files);
            // Each successful unpacking keeps its folder while the extractor lives, so the folder
            // count equals the number of depths.
            EXPECT_EQ(importFolders().size(), c.depths.size());
        }
        EXPECT_TRUE(importFolders().isEmpty());
    }
}

TEST_F(ArchiveExtractorTest, AZipBombStopsAtTheSizeLimit)
{
    const QString bomb = writeInput(QStringLiteral("bomb.zip"), zip({{"bomb.bin", {}, 0100644, true, 64 << 20}}));
    // The 64 MiB entry packs into less than 256 KiB, so it is the unpacked size, not the file's
    // size, that the 1 MiB limit stops.
    ASSERT_LT(QFileInfo(bomb).size(), 256 * 1024);

    ArchiveExtractor::Limits limits;
    limits.maxTotalBytes = 1 << 20;
    ArchiveExtractor extractor(limits);
    EXPECT_EQ(failureOf(extractor, bomb), Kind::sizeLimitExceeded);
    EXPECT_TRUE(importFolders().isEmpty());
}

TEST_F(ArchiveExtractorTest, LimitsCountEverythingOneExtractorUnpacks)
{
    const auto limited = [](qint64 maxEntries, qint64 maxTotalBytes) {
        ArchiveExtractor::Limits limits;
        limits.maxEntries = maxEntries;
        limits.maxTotalBytes = maxTotalBytes;
        return limits;
    };
    QList<ZipEntry> manyFiles;
    // 20 one-byte files: under the 30-entry limit after one unpacking, over it after the second
    // (40).
    for (int i = 0; i < 20; ++i)
        manyFiles << ZipEntry{"file" + QByteArray::number(i), "x"};

    const struct {
        const char* name;
        ArchiveExtractor::Limits limits;
        QList<ZipEntry> entries;
        Kind kind;
    } cases[] = {
        {"entries", limited(30, 1 << 20), manyFiles, Kind::entryLimitExceeded},
        {"bytes", limited(1000, 1 << 20), {{"half.bin", {}, 0100644, true, 600 << 10}}, Kind::sizeLimitExceeded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = writeInput(QStringLiteral("archive.zip"), zip(c.entries));
        ArchiveExtractor extractor(c.limits);
        // The first unpacking fits, but the same extractor adds the second one to its count: 20 +
        // 20 entries pass 30, and 600 + 600 KiB pass 1 MiB.
        const ArchiveExtraction first = extractor.extractArchive(archive);
        EXPECT_EQ(failureOf(extractor, archive), c.kind);
        // The refused second unpacking leaves no folder, only the first one's.
        EXPECT_EQ(importFolders(), QStringList{QFileInfo(first.temporaryFolder).fileName()});

        // A new extractor starts its count at zero, so the same archive unpacks again.
        ArchiveExtractor nextImport(c.limits);
        EXPECT_NO_THROW((void)nextImport.extractArchive(archive));
    }
}

TEST_F(ArchiveExtractorTest, AWriteThatFailsLikeOnAFullDiskFailsTheArchive)
{
    const QString archive = writeInput(QStringLiteral("large.zip"), zip({{"large.bin", {}, 0100644, true, 2 << 20}}));
    ArchiveExtractor extractor;
    std::optional<Kind> failure;
    {
        // No file of this process may grow past 1 MiB: the write fails as it would on a full disk.
        rlimit saved {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // With SIGXFSZ ignored, a write past the size limit fails with an error instead of ending
        // the test process.
        const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        // Only the soft limit is lowered, so the saved limit can be set back afterwards without
        // extra privilege.
        limited.rlim_cur = 1 << 20;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        // The 2 MiB entry crosses the 1 MiB limit partway through. The limit and the signal are
        // restored before any further EXPECT, so the rest of the test writes freely.
        failure = failureOf(extractor, archive);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedSignal);
    }
    EXPECT_EQ(failure, Kind::writeFailed);
    EXPECT_TRUE(importFolders().isEmpty());
}

TEST_F(ArchiveExtractorTest, ATemporaryFolderThatCannotBeMadeFailsTheArchiveWithItsOwnError)
{
    const QString archive = writeInput(QStringLiteral("small.zip"), zip({{"a.txt", "a"}}));
    const struct {
        const char* name;
        QString temporaryFolder;   // as TMPDIR names it
    } cases[] = {
        {"a plain file", home.writeFile(QStringLiteral("tmp-file"), "not a folder")},
        {"no folder at all", home.filePath(QStringLiteral("missing"))},
    };
    // Saved and restored here as well, because each case replaces TMPDIR with a path the extractor
    // cannot use.
    const std::optional<QByteArray> saved =
        qEnvironmentVariableIsSet("TMPDIR") ? std::optional<QByteArray>(qgetenv("TMPDIR")) : std::nullopt;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("TMPDIR", QFile::encodeName(c.temporaryFolder));
        ArchiveExtractor extractor;
        // A TMPDIR that names a plain file or nothing at all fails the archive, so the extractor
        // does not make the missing folder itself.
        const std::optional<Kind> failure = failureOf(extractor, archive);
        EXPECT_EQ(failure, Kind::temporaryFolderFailed);
    }
    if (saved)
        qputenv("TMPDIR", *saved);
    else
        qunsetenv("TMPDIR");
    // Checked after TMPDIR is back at the fixture's folder, which no case could write into.
    EXPECT_TRUE(importFolders().isEmpty());
}

TEST_F(ArchiveExtractorTest, RarArchivesOfBothVersionsUnpack)
{
    const QByteArray image = dicom();
    // A second, non-DICOM file shows that rar entries are unpacked whatever they hold.
    const QList<StoredFile> files{{"study/a.dcm", image}, {"notes.txt", "not DICOM"}};
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"rar 4", rar4(files)},
        {"rar 5", rar5(files)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveExtractor extractor;
        const ArchiveExtraction extraction = extractor.extractArchive(writeInput(QStringLiteral("study.rar"), c.bytes));
        EXPECT_EQ(filesOf(extraction.extractedFolder),
                  (QMap<QString, QByteArray>{{"study/a.dcm", image}, {"notes.txt", "not DICOM"}}));
        EXPECT_EQ(permissionsOf(extraction.extractedFolder + "/study/a.dcm"), 0600);
        EXPECT_EQ(permissionsOf(extraction.extractedFolder + "/study"), 0700);

        // Stored rar data carries a checksum that the archive library does not check; cut data and changed
        // headers are found.
        QByteArray changedHeader = c.bytes;
        // Capitalising the first letter of the name changes a header byte, so the header's CRC no
        // longer matches.
        const qsizetype name = changedHeader.indexOf("study/a.dcm");
        changedHeader[name] = 'S';
        // Both the archive cut halfway through the image and the one with the changed header are
        // unreadable. The same extractor is reused, and afterwards only the good extraction's
        // folder is left.
        for (const QByteArray& damaged : {c.bytes.left(c.bytes.indexOf(image) + image.size() / 2), changedHeader})
            EXPECT_EQ(failureOf(extractor, writeInput(QStringLiteral("damaged.RAR"), damaged)), Kind::unreadableArchive);
        EXPECT_EQ(importFolders(), QStringList{QFileInfo(extraction.temporaryFolder).fileName()});
    }
}

// The zip tools of Windows write names in the local code page without the flag that says UTF-8: Python
// writes a name of ASCII placeholders, whose bytes are then changed in the archive (its checksums cover
// only the data).
QByteArray withNameBytes(QByteArray archive, const QByteArray& placeholder, const QByteArray& name)
{
    // Keeping the same length keeps every offset and size in the archive valid after the swap.
    EXPECT_EQ(placeholder.size(), name.size());
    EXPECT_EQ(archive.count(placeholder), 2) << "the local header and the central directory";
    return archive.replace(placeholder, name);
}

TEST_F(ArchiveExtractorTest, NamesThatAreNotUtf8AreWrittenUnderATextNameAndRemovedAfterwards)
{
    const QByteArray image = dicom();
    // Both names are 14 bytes. The byte 0x81 on its own is not valid UTF-8, while the second
    // entry's name is valid UTF-8.
    const QByteArray bytes = withNameBytes(zip({{"study/Patient_MXller.dcm", image}, {"study/Z\xc3\xbcrich.dcm", image}}),
                                           "Patient_MXller", "Patient_M\x81ller");
    ArchiveExtractor extractor;
    const ArchiveExtraction extraction = extractor.extractArchive(writeInput(QStringLiteral("windows.zip"), bytes));
    EXPECT_EQ(extraction.extractedFiles, 2);
    EXPECT_EQ(extraction.skippedEntries, 0);
    // The invalid byte is written as %81 so the file gets a text name, while the valid UTF-8 name
    // is kept as it is.
    EXPECT_EQ(filesOf(extraction.extractedFolder),
              (QMap<QString, QByteArray>{{"study/Patient_M%81ller.dcm", image}, {QString::fromUtf8("study/Z\xc3\xbcrich.dcm"), image}}));
    // Cleanup must also find the file that was given the %81 name.
    extractor.removeTemporaryFolders();
    EXPECT_TRUE(importFolders().isEmpty()) << importFolders().join(',').toStdString();
}

TEST_F(ArchiveExtractorTest, PathsTooLongToNameAreSkippedWithTheirReason)
{
    const QByteArray image = dicom();
    QByteArray deep;
    // 40 levels of 120 letters and a slash make 4,840 bytes before the file name.
    for (int level = 0; level < 40; ++level)
        deep += QByteArray(120, char('a' + level % 26)) + '/';
    const QString archive = writeInput(QStringLiteral("long.zip"), zip({
        {"study/a.dcm", image},
        {deep + "b.dcm", image},                                   // longer than a path may be
        {"study/" + QByteArray(300, 'n') + ".dcm", image},         // longer than a name may be
        {"link", "study/a.dcm", 0120777},
    }));
    ArchiveExtractor extractor;
    const ArchiveExtraction extraction = extractor.extractArchive(archive);
    // Only study/a.dcm is left; the link is refused like any non-file, even though its target is
    // inside the archive.
    EXPECT_EQ(treeOf(extraction.extractedFolder), (QStringList{"study/", "study/a.dcm"}));
    EXPECT_EQ(extraction.skippedEntries, 3);
    // Three entries are skipped but only two reasons are listed: the too-long path and the
    // too-long name share entry_name_too_long.
    EXPECT_EQ(extraction.skippedEntryReasons, (QStringList{"entry_name_too_long", "entry_not_a_file"}));
    extractor.removeTemporaryFolders();
    EXPECT_TRUE(importFolders().isEmpty()) << importFolders().join(',').toStdString();
}

TEST_F(ArchiveExtractorTest, ADamagedArchiveLeavesNoPartialEntryWhateverItsName)
{
    const QByteArray image = dicom();
    const QByteArray whole = withNameBytes(zip({{"study/Patient_MXller.dcm", image}}), "Patient_MXller",
                                           "Patient_M\x81ller");
    // Cut halfway through the image, so reading fails partway through the entry whose name has the
    // invalid byte, and no partial file may remain under any name.
    const QByteArray cut = whole.left(whole.indexOf(image) + image.size() / 2);
    ArchiveExtractor extractor;
    EXPECT_EQ(failureOf(extractor, writeInput(QStringLiteral("cut.zip"), cut)), Kind::unreadableArchive);
    EXPECT_TRUE(importFolders().isEmpty()) << importFolders().join(',').toStdString();
}

TEST_F(ArchiveExtractorTest, FoldersLeftByProcessesThatAreGoneAreRemovedAtTheNextStart)
{
    // A process that ran and ended, whose id may be taken again by a later one.
    QProcess ended;
    ended.start(QStringLiteral("/bin/cat"));
    ASSERT_TRUE(ended.waitForStarted());
    // The record is taken while cat runs and cat is then ended, so the record names a process that
    // is gone and whose id may be reused.
    const std::optional<QByteArray> endedRecord = ExtractionFolderOwner::recordOf(ended.processId());
    ended.closeWriteChannel();
    ASSERT_TRUE(ended.waitForFinished());
    ASSERT_TRUE(endedRecord);
    QProcess running;
    running.start(QStringLiteral("/bin/cat"));
    ASSERT_TRUE(running.waitForStarted());
    // A second cat keeps running until the end of the test, giving the record of a live process.
    const std::optional<QByteArray> runningRecord = ExtractionFolderOwner::recordOf(running.processId());
    ASSERT_TRUE(runningRecord);
    // This process's record has three space-separated fields; the cases below build records that
    // differ from it in one field.
    const QByteArray ownRecord = ExtractionFolderOwner::currentRecord().value_or("");
    const QList<QByteArray> ownFields = ownRecord.split(' ');
    ASSERT_EQ(ownFields.size(), 3);
    const QDateTime now = QDateTime::currentDateTimeUtc();

    const struct {
        const char* name;
        std::optional<QByteArray> owner;   // none: no owner file
        qint64 ageInHours;
        bool removed;
    } cases[] = {
        {"this process's", ownRecord, 0, false},
        {"a running process's", *runningRecord, 0, false},
        {"a process that ended", *endedRecord, 0, true},
        {"a later process with the same id", ownFields[0] + ' ' + ownFields[1] + " 1", 0, true},
        {"a process of an earlier boot", "00000000-0000-0000-0000-000000000000 " + ownFields[1] + ' ' + ownFields[2], 0, true},
        {"no owner, made a moment ago", std::nullopt, 0, false},
        {"no owner, two days old", std::nullopt, 48, true},
        {"an owner that is no record, two days old", "garbage", 48, true},
        {"an owner that is no record, a moment ago", "garbage", 0, false},
    };
    QMap<QString, const char*> folders;   // name of the folder to the case's name
    // Each case gets a folder named like the extractor's, holding a file of patient data, an owner
    // file unless the case has none, and a modification time set back by the case's age (48 hours
    // is 172,800 seconds).
    for (const auto& c : cases) {
        const QString name = QStringLiteral("BrivelGatewayManualImport-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const QString folder = temporary() + QLatin1Char('/') + name;
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/extracted/study")));
        writeAll(folder + QStringLiteral("/extracted/study/a.dcm"), "patient data");
        if (c.owner)
            writeAll(folder + QStringLiteral("/owner"), *c.owner + '\n');
        const timespec times[2] = {{now.toSecsSinceEpoch() - c.ageInHours * 3600, 0},
                                   {now.toSecsSinceEpoch() - c.ageInHours * 3600, 0}};
        // Set last, because creating the owner file inside the folder would reset its modification
        // time to now.
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0), 0);
        folders.insert(name, c.name);
    }
    // A leftover whose names are no text and whose paths are longer than one call can name.
    const QString deepName = QStringLiteral("BrivelGatewayManualImport-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    {
        const QString deep = temporary() + QLatin1Char('/') + deepName;
        ASSERT_TRUE(QDir().mkpath(deep + QStringLiteral("/extracted")));
        writeAll(deep + QStringLiteral("/owner"), *endedRecord + '\n');
        // Built one level at a time with mkdirat and openat from an open folder, because the full
        // path grows past what a single path-taking call accepts; each name is 121 bytes and ends
        // in 0x81.
        int fd = ::open(QFile::encodeName(deep + QStringLiteral("/extracted")).constData(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(fd, 0);
        for (int level = 0; level < 40; ++level) {
            const QByteArray name = QByteArray(120, 'd') + "\x81";
            ASSERT_EQ(::mkdirat(fd, name.constData(), 0700), 0);
            const int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY);
            ::close(fd);
            ASSERT_GE((fd = next), 0);
        }
        const int file = ::openat(fd, "Patient_M\x81ller.dcm", O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(file, 0);
        ASSERT_EQ(::write(file, "data", 4), 4);
        ::close(file);
        ::close(fd);
        folders.insert(deepName, "deep, with names that are no text");
    }
    // Not ours: named otherwise, a link, another user's.
    ASSERT_TRUE(QDir().mkpath(temporary() + QStringLiteral("/BrivelGatewayManualImport-not-a-uuid")));
    // The real folder lies outside tmp/ and holds an ended owner's record. Only a link to it
    // carries the matching name, and neither the link nor its target may be removed.
    const QString elsewhere = home.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere + QStringLiteral("/extracted")));
    writeAll(elsewhere + QStringLiteral("/owner"), *endedRecord + '\n');
    const QString linkName = QStringLiteral("BrivelGatewayManualImport-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    ASSERT_TRUE(QFile::link(elsewhere, temporary() + QLatin1Char('/') + linkName));
    const QString otherUsers = QStringLiteral("BrivelGatewayManualImport-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    ASSERT_TRUE(QDir().mkpath(temporary() + QLatin1Char('/') + otherUsers));
    writeAll(temporary() + QLatin1Char('/') + otherUsers + QStringLiteral("/owner"), *endedRecord + '\n');
    // Giving the folder to another user needs root; without it the folder stays this user's and,
    // with an ended owner, is removed like the others.
    const bool otherUserTested = ::getuid() == 0
        && ::chown(QFile::encodeName(temporary() + QLatin1Char('/') + otherUsers).constData(), 65534, 65534) == 0;

    // Removed are the five cases marked so, the deep leftover, and the other user's folder unless
    // it really belongs to another user: 7 in all, or 6 when it does.
    EXPECT_EQ(ArchiveExtractor::removeLeftoverFolders(now), otherUserTested ? 6 : 7);
    const QStringList left = importFolders();
    for (auto folder = folders.constBegin(); folder != folders.constEnd(); ++folder) {
        SCOPED_TRACE(folder.value());
        const bool removed = !left.contains(folder.key());
        const auto c = std::find_if(std::begin(cases), std::end(cases),
                                    [&](const auto& entry) { return folder.value() == entry.name; });
        // The deep folder has no entry in cases, so it is expected to be gone.
        EXPECT_EQ(removed, c == std::end(cases) || c->removed);
    }
    EXPECT_TRUE(left.contains(QStringLiteral("BrivelGatewayManualImport-not-a-uuid")));
    EXPECT_TRUE(left.contains(linkName));
    EXPECT_TRUE(QFileInfo::exists(elsewhere + QStringLiteral("/extracted")));
    if (otherUserTested) {
        EXPECT_TRUE(left.contains(otherUsers));
    }
    // Ends the second cat, whose record only had to stay live while the cleanup ran.
    running.closeWriteChannel();
    running.waitForFinished();
}

} // namespace
