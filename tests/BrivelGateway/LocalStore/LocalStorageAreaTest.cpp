/*
 * Tests LocalStorageArea. It moves incoming files into folders of ten thousand named by a running
 * index, saves that index in UserDefaults when moves are synced, and writes it to the settings
 * file at most once a second and when the area ends. It also keeps its folders private, accepts
 * recorded paths only inside the storage root, and keeps failed files apart. Tests use the
 * fixture's root, defaults, storage, writeSource, setIndex and index.
 */
#include "BrivelGateway/LocalStore/GatewayImportError.h"
#include "KorUtils/Files/PrivateFolder.h"
#include "tests/BrivelGateway/LocalStore/DicomDBFixture.h"

namespace {

class LocalStorageAreaTest : public DicomDBFixture {
protected:
    // Group and other read bits plus other execute; tests expect none of them left on private
    // folders and files.
    static QFileDevice::Permissions others() { return QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther; }
};

} // namespace

// The folder name is the index rounded down to a multiple of 10000, plus 10000. For example, 9999
// goes into 10000 and 10000 into 20000. The file name is the index plus the source's extension
// with its case kept, and a file without an extension keeps the dot.
TEST_F(LocalStorageAreaTest, FilesGoToNumberedFoldersUnderTheNextIndex)
{
    const struct {
        const char* name;
        qint64 startIndex;
        QString source;
        QString expected;
    } cases[] = {
        {"the first file", -1, QStringLiteral("a.dcm"), QStringLiteral("10000/0.dcm")},
        {"last index of the first folder", 9999, QStringLiteral("b.dcm"), QStringLiteral("10000/9999.dcm")},
        {"first index of the second folder", 10000, QStringLiteral("c.DCM"), QStringLiteral("20000/10000.DCM")},
        {"no extension", 42, QStringLiteral("noext"), QStringLiteral("10000/42.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A start index of -1 leaves the setting unset, and counting starts at 0.
        if (c.startIndex >= 0)
            setIndex(c.startIndex);
        LocalStorageArea area(root, defaults);   // reads the index at its first move
        const QString source = writeSource(c.source);
        const QStringList moved = area.moveFilesIntoStorage({source});
        EXPECT_EQ(moved, QStringList{root + QLatin1Char('/') + c.expected});
        EXPECT_FALSE(QFile::exists(source));
        EXPECT_TRUE(area.syncMovedFiles());
        // After one move and a sync, the saved index is the next one to use.
        EXPECT_EQ(index(), (c.startIndex >= 0 ? c.startIndex : 0) + 1);
    }
    EXPECT_EQ(QFileInfo(root).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
}

TEST_F(LocalStorageAreaTest, AStoredFileIsNeverReplaced)
{
    setIndex(5);
    const QString existing = writeSource(QStringLiteral("first.dcm"), "stored before");
    QDir().mkpath(root + QStringLiteral("/10000"));
    // Name 5 is taken before the move, so the next file goes to 6 and the index moves on past
    // both.
    ASSERT_TRUE(QFile::rename(existing, root + QStringLiteral("/10000/5.dcm")));

    const QStringList moved = storage.moveFilesIntoStorage({writeSource(QStringLiteral("second.dcm"), "new")});
    EXPECT_EQ(moved, QStringList{root + QStringLiteral("/10000/6.dcm")});
    QFile kept(root + QStringLiteral("/10000/5.dcm"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("stored before"));
    EXPECT_TRUE(storage.syncMovedFiles());
    EXPECT_EQ(index(), 7);
}

TEST_F(LocalStorageAreaTest, TheIndexIsWrittenWhenMovesAreSyncedAndAfterACrashNoNameIsUsedAgain)
{
    for (int i = 0; i < 3; ++i)
        storage.moveFilesIntoStorage({writeSource(QStringLiteral("a%1.dcm").arg(i), QByteArray::number(i))});
    // Until a sync, the setting still reads -1, the value the fixture gives when none is set.
    EXPECT_EQ(index(), -1) << "a move alone writes no setting";
    ASSERT_TRUE(storage.syncMovedFiles());
    EXPECT_EQ(index(), 3);
    ASSERT_TRUE(storage.syncMovedFiles());
    EXPECT_EQ(index(), 3);

    // Two more files are stored, then the process ends before the next sync: the setting is behind.
    for (int i = 3; i < 5; ++i)
        storage.moveFilesIntoStorage({writeSource(QStringLiteral("a%1.dcm").arg(i), QByteArray::number(i))});
    // Read fresh from the file, as a restarted process would, so it shows only what was written,
    // 3.
    UserDefaults reread(defaults.filePath());
    EXPECT_EQ(reread.integer(LocalStorageArea::dataFileIndexKey), 3);

    LocalStorageArea restarted(root, reread);
    const QStringList moved = restarted.moveFilesIntoStorage({writeSource(QStringLiteral("after.dcm"), "after")});
    // Names 3 and 4 already exist, so the restarted area skips them and uses 5.
    EXPECT_EQ(moved, QStringList{root + QStringLiteral("/10000/5.dcm")});
    for (int i = 0; i < 5; ++i) {
        QFile kept(root + QStringLiteral("/10000/%1.dcm").arg(i));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray::number(i)) << "never overwritten";
    }
    ASSERT_TRUE(restarted.syncMovedFiles());
    EXPECT_EQ(reread.integer(LocalStorageArea::dataFileIndexKey), 6);
}

TEST_F(LocalStorageAreaTest, WhileFilesKeepComingTheIndexReachesTheSettingsFileAtMostOnceASecondAndAtTheEnd)
{
    using namespace std::chrono_literals;
    auto now = std::chrono::steady_clock::time_point{} + 1h;
    // Reads a new UserDefaults from the file each time, so only what reached the file counts,
    // unlike index().
    const auto onFile = [&] { return UserDefaults(defaults.filePath()).integer(LocalStorageArea::dataFileIndexKey); };
    {
        // The area reads time from now, so the steps below move the clock by hand.
        LocalStorageArea area(root, defaults, [&] { return now; });
        const auto storeOne = [&](int number) {
            area.moveFilesIntoStorage({writeSource(QStringLiteral("f%1.dcm").arg(number))});
            ASSERT_TRUE(area.syncMovedFiles());
        };
        const struct {
            const char* name;
            std::chrono::milliseconds after;   // since the step before
            qint64 expectedOnFile;
        } steps[] = {
            {"the first sync writes at once", 0ms, 1},
            {"within the second, memory only", 400ms, 1},
            {"still within it", 599ms, 1},
            {"a second after the write", 1ms, 4},
            {"soon after, memory only again", 10ms, 4},
        };
        int stored = 0;
        for (const auto& step : steps) {
            SCOPED_TRACE(step.name);
            now += step.after;
            storeOne(stored++);
            EXPECT_EQ(index(), stored) << "the settings always know the next index";
            EXPECT_EQ(onFile(), step.expectedOnFile);
        }
        // Another setting written meanwhile takes the index along.
        ASSERT_TRUE(defaults.set(QStringLiteral("another"), QStringLiteral("value")));
        // Writing any setting saves the in-memory index with it.
        EXPECT_EQ(onFile(), 5);
        storeOne(stored++);
        // Only 10ms have passed since the last index write, so 6 stays in memory.
        EXPECT_EQ(onFile(), 5);
    }
    EXPECT_EQ(onFile(), 6) << "an area that ends leaves no index behind";
}

TEST_F(LocalStorageAreaTest, AFailedMoveSkipsOnlyThatFile)
{
    const QStringList moved = storage.moveFilesIntoStorage(
        {writeSource(QStringLiteral("a.dcm")), home.filePath(QStringLiteral("missing.dcm")), writeSource(QStringLiteral("c.dcm"))});
    // The missing file takes no number, so the numbers stay without a gap.
    EXPECT_EQ(moved, (QStringList{root + QStringLiteral("/10000/0.dcm"), root + QStringLiteral("/10000/1.dcm")}));
    EXPECT_TRUE(storage.syncMovedFiles());
    EXPECT_EQ(index(), 2);
}

TEST_F(LocalStorageAreaTest, TheStorageAndTemporaryFoldersArePrivateEvenWhenTheyExistedBefore)
{
    ASSERT_TRUE(QDir().mkpath(root));
    // The root is made readable by others first, to show that a folder that already existed is
    // narrowed as well.
    ASSERT_TRUE(QFile::setPermissions(root, QFileInfo(root).permissions() | others()));
    EXPECT_EQ(storage.storageRootURL(), root);
    const QString temporary = storage.temporaryFolder();
    EXPECT_EQ(temporary, root + QStringLiteral("/.incoming"));
    for (const QString& folder : {root, temporary}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_EQ(QFileInfo(folder).permissions() & others(), QFileDevice::Permissions());
    }
}

TEST_F(LocalStorageAreaTest, AStorageFolderThatCannotBeMadeFailsLoudlyAndMovesNothing)
{
    const QString blocked = home.writeFile(QStringLiteral("blocked"), "a file where a folder should be");
    // A regular file sits where the parent folder should be, so the storage folder cannot be
    // created.
    LocalStorageArea area(blocked + QStringLiteral("/Orlun Data"), defaults);
    EXPECT_THROW(area.storageRootURL(), PrivateFolderError);
    EXPECT_THROW(area.temporaryFolder(), PrivateFolderError);
    const QString source = writeSource(QStringLiteral("a.dcm"));
    // The move returns nothing, leaves the source in place and writes no index.
    EXPECT_TRUE(area.moveFilesIntoStorage({source}).isEmpty());
    EXPECT_TRUE(QFile::exists(source));
    EXPECT_EQ(index(), -1);
}

TEST_F(LocalStorageAreaTest, ARecordedPathCountsOnlyInsideTheStorageFolder)
{
    const QString stored = storage.moveFilesIntoStorage({writeSource(QStringLiteral("a.dcm"))}).value(0);
    const QString outside = writeSource(QStringLiteral("outside.dcm"));
    // A link inside the storage root that points to a file outside it.
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/10000/link.dcm")));
    QDir().mkpath(root + QStringLiteral("2"));
    const QString sibling = home.writeFile(QStringLiteral("Documents/Orlun Data2/x.dcm"), "x");
    const struct {
        const char* name;
        QString recorded;
        QString expected;
    } cases[] = {
        {"relative", QStringLiteral(" 10000/0.dcm "), stored},
        {"absolute inside", stored, stored},
        {"absolute outside", outside, QString()},
        {"climbing out", QStringLiteral("../../incoming/outside.dcm"), QString()},
        {"a sibling folder that starts alike", sibling, QString()},
        {"a link inside that leads out", root + QStringLiteral("/10000/link.dcm"), QString()},
        {"blank", QStringLiteral("  "), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(storage.fileURL(c.recorded), c.expected);
    }
    // Of the three paths, only the one inside the root is removed, so the count is 1.
    EXPECT_EQ(storage.removeStoredFiles({outside, QStringLiteral("../../incoming/outside.dcm"), QStringLiteral("10000/0.dcm")}), 1);
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_FALSE(QFile::exists(stored));
}

TEST_F(LocalStorageAreaTest, AFailedFileIsKeptApartPrivateAndNeverReplacesAnother)
{
    // A failed file keeps its own name under root/Failed.
    const QString first = storage.keepFailedFile(writeSource(QStringLiteral("x.dcm"), "first"));
    EXPECT_EQ(first, root + QStringLiteral("/Failed/x.dcm"));
    const QString second = storage.keepFailedFile(writeSource(QStringLiteral("x.dcm"), "second"));
    // A second file of the same name goes to a different name in the same folder, and both
    // contents are kept.
    EXPECT_NE(second, first);
    EXPECT_EQ(QFileInfo(second).absolutePath(), root + QStringLiteral("/Failed"));
    for (const auto& [path, content] : {std::pair{first, QByteArray("first")}, std::pair{second, QByteArray("second")}}) {
        QFile kept(path);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), content);
        EXPECT_EQ(kept.permissions() & others(), QFileDevice::Permissions());
    }
    EXPECT_EQ(QFileInfo(root + QStringLiteral("/Failed")).permissions() & others(), QFileDevice::Permissions());
    EXPECT_TRUE(storage.storedFiles().isEmpty()) << "failed files are not stored images";
    EXPECT_THROW(storage.keepFailedFile(home.filePath(QStringLiteral("missing.dcm"))), GatewayImportError);
}
