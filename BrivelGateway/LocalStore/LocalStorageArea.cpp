#include "BrivelGateway/LocalStore/LocalStorageArea.h"

#include "BrivelGateway/ApplicationMember.h"
#include "BrivelGateway/LocalStore/GatewayImportError.h"

#include "KorUtils/Files/AllocatedSize.h"
#include "KorUtils/Files/PrivateFolder.h"
#include "KorUtils/Files/SystemErrorText.h"
#include "KorUtils/Log.h"
#include "KorUtils/PropertyWrappers/UserDefaults.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {


// Files of index 0 to 9999 go to folder 10000, 10000 to 19999 to folder 20000, and so on.
QString relativeStoragePath(qint64 index, const QString& extension)
{
    return QString::number((index / 10000 + 1) * 10000) + QLatin1Char('/') + QString::number(index) + QLatin1Char('.')
        + extension;
}

// How often the next index goes to the settings file while files keep coming.
constexpr std::chrono::seconds indexWriteInterval{1};

// The temporary copies' folder inside the storage folder.
const QString temporaryFolderName = QStringLiteral(".incoming");
// Where files that cannot be imported are kept, for the user to look at.
const QString failedFolderName = QStringLiteral("Failed");

bool isAllDigits(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A number, ".", and an extension (maybe none).
bool isStorageFileName(QStringView name)
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot > 0 && isAllDigits(name.left(dot)) && !name.mid(dot).contains(QLatin1Char('/'));
}

bool isRegularFile(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

struct DirectoryEntry {
    QString name;
    unsigned char type = DT_UNKNOWN;
};

// The entries of a folder but "." and "..", with the kind the file system gives along (DT_*).
std::vector<DirectoryEntry> entriesOf(const QString& path)
{
    std::vector<DirectoryEntry> entries;
    DIR* folder = ::opendir(QFile::encodeName(path).constData());
    if (!folder)
        return entries;
    while (const dirent* entry = ::readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        entries.push_back({QFile::decodeName(entry->d_name), entry->d_type});
    }
    ::closedir(folder);
    return entries;
}

} // namespace

LocalStorageArea::LocalStorageArea(QString storageRoot, UserDefaults& defaults, Clock clock)
    : m_root(QDir::cleanPath(std::move(storageRoot))),
      m_defaults(defaults),
      m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); }))
{
}

LocalStorageArea::~LocalStorageArea()
{
    if (m_nextIndex && m_nextIndex != m_writtenIndex
        && !m_defaults.set(dataFileIndexKey, *m_nextIndex, UserDefaults::Write::atomic))
        Log::error(QStringLiteral("Could not store the next storage file index"));
}

LocalStorageArea& LocalStorageArea::shared()
{
    return ApplicationMember<LocalStorageArea>::get("LocalStorageArea");
}

QString LocalStorageArea::defaultStorageRoot()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::tempPath();
    return documents + QStringLiteral("/Orlun Data");
}

QString LocalStorageArea::storageRootURL() const
{
    PrivateFolder::ensure(m_root);
    return m_root;
}

QString LocalStorageArea::absoluteStoragePath(const QString& relativePath) const
{
    const QString absolute = QDir::cleanPath(m_root + QLatin1Char('/') + relativePath);
    if (relativePath.isEmpty() || !absolute.startsWith(m_root + QLatin1Char('/')))
        return {};
    return absolute;
}

QString LocalStorageArea::temporaryFolder() const
{
    const QString folder = storageRootURL() + QLatin1Char('/') + temporaryFolderName;
    PrivateFolder::ensure(folder);
    return folder;
}

QStringList LocalStorageArea::moveFilesIntoStorage(const QStringList& sources)
{
    std::lock_guard lock(m_moveLock);
    if (!m_nextIndex)
        m_nextIndex = m_defaults.integer(dataFileIndexKey).value_or(0);
    QStringList moved;
    for (const QString& source : sources) {
        const QString extension = QFileInfo(source).suffix();
        qint64 index = *m_nextIndex;
        // A place already taken (say by a file stored before a crash) is skipped, never replaced.
        while (QFileInfo::exists(m_root + QLatin1Char('/') + relativeStoragePath(index, extension)))
            ++index;
        const QString target = m_root + QLatin1Char('/') + relativeStoragePath(index, extension);
        const QString folder = QFileInfo(target).absolutePath();
        const bool rootIsNew = !QFileInfo::exists(m_root);
        const bool folderIsNew = !QFileInfo::exists(folder);
        try {
            storageRootURL();
            PrivateFolder::ensure(folder);
        } catch (const PrivateFolderError& error) {
            Log::error(error);   // this file stays where it is; the caller sees it was not moved
            continue;
        }
        if (rootIsNew)
            m_foldersToSync.insert(QFileInfo(m_root).absolutePath());
        if (folderIsNew)
            m_foldersToSync.insert(m_root);
        if (!QFile::rename(source, target))
            continue;
        PrivateFolder::makeFilePrivate(target);
        m_storedBytesChange += allocatedSize(target);
        moved << target;
        m_foldersToSync.insert(folder);
        m_nextIndex = index + 1;
    }
    return moved;
}

bool LocalStorageArea::syncMovedFiles()
{
    QSet<QString> folders;
    std::optional<qint64> nextIndex;
    {
        std::lock_guard lock(m_moveLock);
        folders.swap(m_foldersToSync);
        if (m_nextIndex != m_writtenIndex)
            nextIndex = m_nextIndex;
    }
    // Outside the lock, so files keep moving in meanwhile: a file moved before the swap lies in a
    // folder synced here, one moved after it in the next call's set.
    QSet<QString> failed;
    for (const QString& folder : std::as_const(folders)) {
        const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // Some file systems cannot sync a folder (EINVAL): they give no more than that.
        if (descriptor < 0 || (::fsync(descriptor) != 0 && errno != EINVAL)) {
            Log::error(QStringLiteral("Could not sync a storage folder: %1").arg(systemErrorText()));
            failed.insert(folder);
        }
        if (descriptor >= 0)
            ::close(descriptor);
    }
    // Need not reach the disk at once: a lower bound is enough, since a place found taken is skipped.
    // Replacing the settings file for every import costs the file system an inode made and one freed,
    // whose scans for a free inode lengthen as the store grows: it is written at most once a second.
    const auto now = m_clock();
    const bool due = !m_indexWrittenAt || now - *m_indexWrittenAt >= indexWriteInterval;
    bool indexWritten = false;
    if (nextIndex) {
        indexWritten = m_defaults.set(dataFileIndexKey, *nextIndex, due ? UserDefaults::Write::atomic : UserDefaults::Write::later)
            && due;
        if (due && !indexWritten)
            Log::error(QStringLiteral("Could not store the next storage file index"));
    }
    std::lock_guard lock(m_moveLock);
    m_foldersToSync.unite(failed);
    if (indexWritten) {
        m_writtenIndex = nextIndex;
        m_indexWrittenAt = now;
    }
    return failed.isEmpty();
}

QString LocalStorageArea::recordedPath(const QString& filePath) const
{
    // Inside the storage folder only with the separator: "…/Orlun Data2/x" is not inside "…/Orlun Data".
    if (filePath.startsWith(m_root + QLatin1Char('/'))) {
        QString relative = filePath.mid(m_root.size());
        while (relative.startsWith(QLatin1Char('/')))
            relative.remove(0, 1);
        while (relative.endsWith(QLatin1Char('/')))
            relative.chop(1);
        return relative;
    }
    return QFileInfo(filePath).fileName();
}

QString LocalStorageArea::fileURL(const QString& storagePath) const
{
    const QString trimmed = storagePath.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (!trimmed.startsWith(QLatin1Char('/')))
        return absoluteStoragePath(trimmed);
    // A recorded absolute path counts only when it really lies inside the storage folder.
    const QString canonical = QFileInfo(trimmed).canonicalFilePath();
    const QString root = QFileInfo(m_root).canonicalFilePath();
    if (canonical.isEmpty() || root.isEmpty() || !canonical.startsWith(root + QLatin1Char('/')))
        return {};
    return canonical;
}

QStringList LocalStorageArea::storedFiles() const
{
    // Stored files are never hidden; the single-instance lock in this folder is.
    const QString temporary = m_root + QLatin1Char('/') + temporaryFolderName + QLatin1Char('/');
    const QString failed = m_root + QLatin1Char('/') + failedFolderName + QLatin1Char('/');
    QStringList files;
    QDirIterator walk(m_root, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString file = walk.next();
        if (!file.startsWith(temporary) && !file.startsWith(failed))
            files << file;
    }
    files.sort();
    return files;
}

bool LocalStorageArea::isStoragePlace(const QString& relativePath)
{
    const qsizetype slash = relativePath.indexOf(QLatin1Char('/'));
    return slash > 0 && isAllDigits(QStringView(relativePath).left(slash))
        && isStorageFileName(QStringView(relativePath).mid(slash + 1));
}

QStringList LocalStorageArea::storagePlaces() const
{
    QStringList files;
    for (const DirectoryEntry& folder : entriesOf(m_root)) {
        if (folder.type != DT_DIR && folder.type != DT_UNKNOWN)
            continue;
        if (!isAllDigits(folder.name))
            continue;
        const QString folderPath = m_root + QLatin1Char('/') + folder.name;
        for (const DirectoryEntry& file : entriesOf(folderPath)) {
            if (!isStorageFileName(file.name))
                continue;
            const QString path = folderPath + QLatin1Char('/') + file.name;
            // Some file systems do not give the kind with the entry: then the file itself is asked.
            if (file.type == DT_REG || (file.type == DT_UNKNOWN && isRegularFile(path)))
                files << path;
        }
    }
    return files;
}

QStringList LocalStorageArea::temporaryCopies() const
{
    QStringList copies;
    const QDir folder(m_root + QLatin1Char('/') + temporaryFolderName);
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        copies << entry.absoluteFilePath();
    return copies;
}

QString LocalStorageArea::keepFailedFile(const QString& source)
{
    using Kind = GatewayImportError::Kind;
    QString folder;
    try {
        folder = storageRootURL() + QLatin1Char('/') + failedFolderName;
        PrivateFolder::ensure(folder);
    } catch (const PrivateFolderError& error) {
        throw GatewayImportError(Kind::moveToLocalDirectoryFailed, QString::fromUtf8(error.what()));
    }
    QString target = folder + QLatin1Char('/') + QFileInfo(source).fileName();
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        const QString extension = QFileInfo(source).suffix();
        target = folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces)
            + (extension.isEmpty() ? QString() : QLatin1Char('.') + extension);
    }
    // Renamed on one file system, else copied and removed; an existing file is never replaced.
    QFile file(source);
    if (!file.rename(target))
        throw GatewayImportError(Kind::moveToLocalDirectoryFailed, file.errorString());
    PrivateFolder::makeFilePrivate(target);
    m_storedBytesChange += allocatedSize(target);
    return target;
}

qint64 LocalStorageArea::removeStoredFiles(const QStringList& storagePaths)
{
    qint64 removed = 0;
    for (const QString& path : storagePaths) {
        const QString file = fileURL(path);
        if (file.isEmpty())
            continue;
        const qint64 size = allocatedSize(file);
        if (QFile::remove(file)) {
            m_storedBytesChange -= size;
            ++removed;
        }
    }
    return removed;
}
