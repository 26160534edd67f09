/*
 * Tests a folder that reserves hidden part files inside a private subfolder of a chosen folder,
 * commits them to final .dcm names, and lists the files it received. The usual order is open,
 * reserve, write the part, then commit or discard. The tests cover the modes of the folders and
 * files, which files are listed as received or as parts, refused paths, commit and discard, unique
 * names, and a per-thread umask. Through a recording file system passed to open, they also check
 * that a commit renames and then syncs the directory. Making the subfolder syncs the chosen
 * folder.
 */
#include "KorDCMNetwork/Internal/IncomingFolder.h"

#include "tests/KorDCMNetwork/RecordingFileSystem.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <memory>
#include <sys/stat.h>

#include <thread>

namespace {

// Keeps the setuid, setgid and sticky bits along with the permissions, so a comparison with 0700
// also fails when any extra bit is set. If stat fails, the check records the failure and the
// zeroed mode comes back as 0.
mode_t folderModeOf(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status.st_mode & 07777;
}

} // namespace

class IncomingFolderTest : public ::testing::Test {
protected:
    TestHome home;

    // Records a failure together with its reason but still returns the empty optional, so the
    // caller can ASSERT on it and stop.
    std::optional<IncomingFolder> open(const QString& path)
    {
        QString error;
        std::optional<IncomingFolder> folder = IncomingFolder::open(path, error);
        EXPECT_TRUE(folder) << error.toStdString();
        return folder;
    }
};

TEST_F(IncomingFolderTest, FilesGoToAPrivateFolderOfTheirOwnInsideTheChosenOne)
{
    const QString missing = home.filePath(QStringLiteral("Documents/Import"));
    // Neither folder exists yet; open makes both, and each ends with mode 0700.
    const std::optional<IncomingFolder> created = open(missing);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->path(), missing + QStringLiteral("/.brivelgateway-incoming"));
    EXPECT_EQ(folderModeOf(missing), mode_t(0700));
    EXPECT_EQ(folderModeOf(created->path()), mode_t(0700));

    // A folder the user chose keeps its mode; the listener's own inside it is private all the same.
    const QString existing = home.filePath(QStringLiteral("Shared"));
    // The subfolder is made beforehand and widened to 0755, so open must tighten an existing
    // subfolder to 0700 while leaving the chosen folder at 0750.
    ASSERT_TRUE(QDir().mkpath(existing + QStringLiteral("/.brivelgateway-incoming")));
    ASSERT_EQ(::chmod(QFile::encodeName(existing).constData(), 0750), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(existing + QStringLiteral("/.brivelgateway-incoming")).constData(), 0755), 0);
    const std::optional<IncomingFolder> chosen = open(existing);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(folderModeOf(existing), mode_t(0750));
    EXPECT_EQ(folderModeOf(chosen->path()), mode_t(0700));
    QString error;
    const std::optional<IncomingFolder::Reservation> file = chosen->reserve(error);
    ASSERT_TRUE(file) << error.toStdString();
    // A reservation's final name lies in the subfolder, not in the chosen folder.
    EXPECT_EQ(QFileInfo(file->finalPath).absolutePath(), chosen->path());
}

TEST_F(IncomingFolderTest, OnlyTheListenersOwnFilesAreListed)
{
    const QString chosen = home.filePath(QStringLiteral("Import"));
    const QString own = chosen + QStringLiteral("/.brivelgateway-incoming");
    ASSERT_TRUE(QDir().mkpath(own));
    // A directory with a received-style name. The counts below leave it out, so only regular files
    // are listed.
    ASSERT_TRUE(QDir().mkpath(chosen + QStringLiteral("/1b4e28ba-2fa1-11d2-883f-0016d3cca427.dcm")));
    const QString id = QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301");
    const struct {
        const char* name;
        QString path;
        bool received;
        bool part;
    } cases[] = {
        {"received, in the own folder", own + QLatin1Char('/') + id + QStringLiteral(".dcm"), true, false},
        {"part, in the own folder", own + QStringLiteral("/.") + id + QStringLiteral(".dcm.part"), false, true},
        {"received by an earlier version, in the chosen folder", chosen + QStringLiteral("/0f8fad5b-d9cb-469f-a165-70867728950e.dcm"), true, false},
        {"a part file in the chosen folder", chosen + QStringLiteral("/.") + id + QStringLiteral(".dcm.part"), false, false},
        {"the user's notes", chosen + QStringLiteral("/notes.txt"), false, false},
        {"the user's own DICOM file", chosen + QStringLiteral("/scan.dcm"), false, false},
        {"an id in capitals", chosen + QStringLiteral("/0F8FAD5B-D9CB-469F-A165-70867728950E.dcm"), false, false},
        {"an id with more after it", chosen + QLatin1Char('/') + id + QStringLiteral(".dcm.bak"), false, false},
        {"something else in the own folder", own + QStringLiteral("/notes.txt"), false, false},
    };
    // writeFile takes a path relative to home, hence relativeFilePath. Every case gets the same
    // five bytes.
    for (const auto& c : cases)
        home.writeFile(QDir(home.path()).relativeFilePath(c.path), "bytes");
    // A link of our own name to a file of the user's is not ours.
    ASSERT_TRUE(QFile::link(chosen + QStringLiteral("/notes.txt"), chosen + QStringLiteral("/7c9e6679-7425-40de-944b-e07fc1f90ae7.dcm")));

    // Both listings are given the chosen folder. Received files count in the subfolder and in the
    // chosen folder itself, but part files only in the subfolder.
    const QStringList received = IncomingFolder::receivedFiles(chosen);
    const QStringList parts = IncomingFolder::partFiles(chosen);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(received.contains(c.path), c.received);
        EXPECT_EQ(parts.contains(c.path), c.part);
    }
    // Exactly two received files: the one in the own folder and the one left by an earlier
    // version. The directory and the symlink with an id name add nothing.
    EXPECT_EQ(received.size(), 2);
    EXPECT_EQ(parts.size(), 1);
    // A folder that does not exist gives an empty list rather than an error.
    EXPECT_TRUE(IncomingFolder::receivedFiles(home.filePath(QStringLiteral("missing"))).isEmpty());
}

TEST_F(IncomingFolderTest, FolderThatCannotBeUsedIsRefusedWithItsReason)
{
    // The file is created and closed so the path exists as a regular file that cases can use or
    // reach below.
    QFile file(home.filePath(QStringLiteral("plain-file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {"no path", QString()},
        {"blank path", QStringLiteral("   ")},
        {"a file", file.fileName()},
        {"below a file", file.fileName() + QStringLiteral("/Import")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        // Every refusal must come with a reason in error.
        EXPECT_FALSE(IncomingFolder::open(c.path, error));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST_F(IncomingFolderTest, ReservedFileIsPrivateHiddenAndTakesItsFinalNameOnlyOnCommit)
{
    const std::optional<IncomingFolder> folder = open(home.filePath(QStringLiteral("Import")));
    ASSERT_TRUE(folder);
    QString error;
    const std::optional<IncomingFolder::Reservation> file = folder->reserve(error);
    ASSERT_TRUE(file) << error.toStdString();
    // reserve itself creates the part: it is hidden by a leading dot, empty, and has mode 0600,
    // while the final name does not exist yet.
    EXPECT_TRUE(QFileInfo(file->partPath).fileName().startsWith(QLatin1Char('.')));
    EXPECT_EQ(QFileInfo(file->partPath).size(), 0);
    EXPECT_EQ(folderModeOf(file->partPath), mode_t(0600));
    EXPECT_FALSE(QFileInfo::exists(file->finalPath));
    EXPECT_EQ(QFileInfo(file->finalPath).absolutePath(), folder->path());
    EXPECT_TRUE(file->finalPath.endsWith(QStringLiteral(".dcm")));

    QFile part(file->partPath);
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    part.write("data");
    part.close();
    // After commit the part name is gone, and the final name has the same 4 bytes and mode 0600.
    ASSERT_TRUE(folder->commit(*file, error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file->partPath));
    EXPECT_EQ(QFileInfo(file->finalPath).size(), 4);
    EXPECT_EQ(folderModeOf(file->finalPath), mode_t(0600));
}

TEST_F(IncomingFolderTest, CommitNeverReplacesAFileAndDiscardRemovesThePart)
{
    const std::optional<IncomingFolder> folder = open(home.filePath(QStringLiteral("Import")));
    ASSERT_TRUE(folder);
    QString error;
    const std::optional<IncomingFolder::Reservation> file = folder->reserve(error);
    ASSERT_TRUE(file);
    // Taking the final name by hand makes a name that is already in use.
    QFile existing(file->finalPath);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("stored before");
    existing.close();

    // Commit fails and leaves the 13 bytes of "stored before" untouched. The part also stays, so
    // removing it is up to the caller through discard.
    EXPECT_FALSE(folder->commit(*file, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(QFileInfo(file->finalPath).size(), 13);
    EXPECT_TRUE(QFileInfo::exists(file->partPath));
    folder->discard(*file);
    EXPECT_FALSE(QFileInfo::exists(file->partPath));
}

TEST_F(IncomingFolderTest, NamesAreNeverReused)
{
    const std::optional<IncomingFolder> folder = open(home.filePath(QStringLiteral("Import")));
    ASSERT_TRUE(folder);
    QSet<QString> names;
    // 500 reservations that are never committed; each must get a final name that no other has.
    for (int index = 0; index < 500; ++index) {
        QString error;
        const std::optional<IncomingFolder::Reservation> file = folder->reserve(error);
        ASSERT_TRUE(file) << error.toStdString();
        names.insert(file->finalPath);
    }
    EXPECT_EQ(names.size(), 500);
}

TEST_F(IncomingFolderTest, ThreadWithPrivateNewFilesLeavesTheFileToItsWriterAndOthersUntouched)
{
    const std::optional<IncomingFolder> folder = open(home.filePath(QStringLiteral("Import")));
    ASSERT_TRUE(folder);
    // umask can only be read by setting it, so it is set and put back at once.
    const mode_t processMask = ::umask(0022);
    ::umask(processMask);

    std::optional<IncomingFolder::Reservation> file;
    bool privateFiles = false;
    // The writer thread switches its own file mode for new files, then reserves a part and opens
    // it with a plain QFile create.
    std::thread writer([&] {
        privateFiles = IncomingFolder::makeNewFilesPrivateOnThisThread();
        QString error;
        file = folder->reserve(error);
        if (file) {
            QFile part(file->partPath);   // as the DICOM writer does: a plain create
            if (part.open(QIODevice::WriteOnly))
                part.write("data");
        }
    });
    writer.join();
    // If the call reports that the thread cannot have a mask of its own, the mode check below
    // would not apply, so the test is skipped.
    if (!privateFiles)
        GTEST_SKIP() << "This system does not give a thread a umask of its own.";
    ASSERT_TRUE(file);
    // The file the writer made must end with mode 0600.
    EXPECT_EQ(folderModeOf(file->partPath), mode_t(0600));
    // The rest of the process keeps its own mask.
    EXPECT_EQ(::umask(processMask), processMask);
}

TEST_F(IncomingFolderTest, CommittedNameIsSyncedToDiskOrTakenBack)
{
    const struct {
        const char* name;
        const char* failing;
        bool committed;
        QStringList calls;
    } cases[] = {
        {"the folder is synced after the rename", "", true, {"rename", "sync directory"}},
        {"a folder that cannot be synced", "sync directory", false, {"rename", "sync directory failed"}},
        {"a rename that fails", "rename", false, {"rename failed"}},
    };
    const QString path = home.filePath(QStringLiteral("Import"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh recorder is made for each case and passed to open, so its failNext and sequence
        // concern only that case.
        auto calls = std::make_shared<RecordingFileSystem>();
        QString error;
        const std::optional<IncomingFolder> folder = IncomingFolder::open(path, error, calls);
        ASSERT_TRUE(folder) << error.toStdString();
        calls->clear();   // what opening the folder synced is another test's
        const std::optional<IncomingFolder::Reservation> file = folder->reserve(error);
        ASSERT_TRUE(file) << error.toStdString();
        QFile part(file->partPath);
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
        part.close();
        // The inode is read before commit, since the rename changes the path but not the inode.
        // The recorded rename must act on this same file.
        const ino_t fileInode = RecordingFileSystem::inodeOf(file->partPath);

        calls->failNext(QString::fromLatin1(c.failing), EIO);
        EXPECT_EQ(folder->commit(*file, error), c.committed);
        // When the directory sync fails after the rename, commit returns false and the final name
        // must not exist afterwards.
        EXPECT_EQ(calls->sequence(), c.calls);
        EXPECT_EQ(error.isEmpty(), c.committed) << error.toStdString();
        EXPECT_EQ(QFileInfo::exists(file->finalPath), c.committed);
        for (const RecordingFileSystem::Call& call : calls->calls()) {
            if (call.name == QStringLiteral("rename")) {
                EXPECT_EQ(call.inode, fileInode);
            } else if (call.name == QStringLiteral("sync directory")) {
                EXPECT_EQ(call.inode, RecordingFileSystem::inodeOf(folder->path()));
            }
        }
        // discard removes a part left by a failed commit, and the remove clears a committed name,
        // so the next case reserves again in a clean folder.
        folder->discard(*file);
        EXPECT_FALSE(QFileInfo::exists(file->partPath));
        QFile::remove(file->finalPath);
    }
}

TEST_F(IncomingFolderTest, TheNameOfTheListenersOwnFolderIsSyncedWhenItIsMade)
{
    const QString chosen = home.filePath(QStringLiteral("Import"));
    ASSERT_TRUE(QDir().mkpath(chosen));
    const struct {
        const char* name;
        const char* failing;
        bool opened;
        QStringList calls;
    } cases[] = {
        {"a folder that cannot be synced is refused", "sync directory", false, {"sync directory failed"}},
        {"made: the chosen folder is synced", "", true, {"sync directory"}},
        {"already there: nothing to sync", "", true, {}},
    };
    // The cases run in order on the same chosen folder. The first leaves no subfolder behind, so
    // the second makes it and syncs, and the third finds it already there and syncs nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto calls = std::make_shared<RecordingFileSystem>();
        calls->failNext(QString::fromLatin1(c.failing), EIO);
        QString error;
        const std::optional<IncomingFolder> folder = IncomingFolder::open(chosen, error, calls);
        EXPECT_EQ(folder.has_value(), c.opened) << error.toStdString();
        EXPECT_EQ(calls->sequence(), c.calls);
        for (const RecordingFileSystem::Call& call : calls->calls()) {
            if (call.name == QStringLiteral("sync directory")) {
                // The synced directory is the chosen folder, whose entry for the new subfolder
                // must reach the disk.
                EXPECT_EQ(call.inode, RecordingFileSystem::inodeOf(chosen));
            }
        }
        EXPECT_EQ(QFileInfo::exists(chosen + QStringLiteral("/.brivelgateway-incoming")), c.opened)
            << "a folder whose name is not on disk is made again by the next start";
    }
}
