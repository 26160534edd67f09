#include "BrivelGateway/Import/ArchiveExtractor.h"

#include "BrivelGateway/Import/ArchiveExtractionError.h"
#include "BrivelGateway/Import/ExtractionFolderOwner.h"
#include "KorUtils/Files/CanonicalPath.h"
#include "KorUtils/Files/FileDescriptor.h"
#include "KorUtils/Files/FolderTree.h"
#include "KorUtils/Files/PrivateFolder.h"
#include "KorUtils/Files/SystemErrorText.h"
#include "KorUtils/Formatting/WellFormedUtf8.h"

#include <QByteArrayList>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <archive.h>
#include <archive_entry.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

namespace {

using Kind = ArchiveExtractionError::Kind;

constexpr mode_t privateFolderMode = 0700;
constexpr mode_t privateFileMode = 0600;
constexpr size_t readBlockSize = 64 * 1024;

struct ArchiveReadFree {
    void operator()(archive* reader) const { archive_read_free(reader); }
};
using ArchiveReader = std::unique_ptr<archive, ArchiveReadFree>;

QString archiveText(archive* reader)
{
    const char* text = archive_error_string(reader);
    return text ? QString::fromUtf8(text) : QString();
}

ArchiveExtractionError archiveUnreadable(archive* reader)
{
    return ArchiveExtractionError(Kind::unreadableArchive, archiveText(reader));
}

// Why an entry was left out, as the import's summary names it.
const QString entryNotAFile = QStringLiteral("entry_not_a_file");          // a link, a device, a pipe
const QString entryLeadsOutside = QStringLiteral("entry_leads_outside");   // "..", an absolute name
const QString entryNameTooLong = QStringLiteral("entry_name_too_long");
const QString entryNameClash = QStringLiteral("entry_name_clash");        // a file where a folder should be

// A name that clashes inside the archive (a file where a folder should be, a name too long) costs only that
// entry; none for a failure of the disk, which fails the archive.
std::optional<QString> entryProblem(int error)
{
    switch (error) {
    case ENAMETOOLONG:
        return entryNameTooLong;
    case EEXIST:
    case EISDIR:
    case ENOTDIR:
    case ELOOP:
    case EILSEQ:
    case EINVAL:
        return entryNameClash;
    default:
        return std::nullopt;
    }
}

void noteSkipped(ArchiveExtraction& extraction, const QString& reason)
{
    ++extraction.skippedEntries;
    if (!extraction.skippedEntryReasons.contains(reason))
        extraction.skippedEntryReasons << reason;
}

// The length of the well-formed UTF-8 character at bytes[at], 0 when none starts there.
qsizetype utf8CharacterLength(QByteArrayView bytes, qsizetype at)
{
    const auto lead = static_cast<uchar>(bytes[at]);
    const qsizetype length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
        : lead >= 0xF0 && lead < 0xF5                                      ? 4
                                                                           : 0;
    if (length == 0 || at + length > bytes.size() || !isWellFormedUtf8(bytes.sliced(at, length)))
        return 0;
    return length;
}

// A name made of text: bytes that are no UTF-8 (a zip made where names are in a local code page, without
// the flag that says so) become "%" and their two hexadecimal digits. The walk of the unpacked folder and
// its removal then see the file under the name it was written with.
QByteArray textName(const QByteArray& name)
{
    if (isWellFormedUtf8(name))
        return name;
    QByteArray text;
    for (qsizetype at = 0; at < name.size();) {
        if (const qsizetype length = utf8CharacterLength(name, at)) {
            text += name.sliced(at, length);
            at += length;
        } else {
            text += '%' + QByteArray::number(static_cast<uchar>(name[at]), 16).rightJustified(2, '0').toUpper();
            ++at;
        }
    }
    return text;
}

QByteArray entryName(archive_entry* entry)
{
    if (const char* utf8 = archive_entry_pathname_utf8(entry))
        return QByteArray(utf8);
    if (const char* native = archive_entry_pathname(entry))
        return QByteArray(native);
    return {};
}

// The entry's name as folders below the extracted folder; nothing when it would lead outside that folder.
std::optional<QByteArrayList> safeComponents(const QByteArray& name)
{
    if (name.isEmpty() || name.startsWith('/'))
        return std::nullopt;
    QByteArrayList components;
    for (const QByteArray& component : name.split('/')) {
        if (component.isEmpty() || component == ".")
            continue;
        if (component == "..")
            return std::nullopt;
        components << textName(component);
    }
    return components;
}


// Gives a new file or folder its private mode whatever the umask; 0 or the error. Where the file system
// cannot keep the mode, the copy is as private as that file system allows and modeNotKept is set.
int makePrivate(int fd, mode_t mode, bool& modeNotKept)
{
    if (::fchmod(fd, mode) != 0) {
        if (!PrivateFolder::isModeUnsupported(errno))
            return errno;
        modeNotKept = true;
        return 0;
    }
    struct stat status {};
    if (::fstat(fd, &status) == 0 && (status.st_mode & 07777) != mode)
        modeNotKept = true;
    return 0;
}

// Opens the folder below parent, making it when missing, without following a link; invalid with error set on failure.
FileDescriptor openFolder(int parentFd, const QByteArray& name, int& error, bool& modeNotKept)
{
    const bool made = ::mkdirat(parentFd, name.constData(), privateFolderMode) == 0;
    if (!made && errno != EEXIST) {
        error = errno;
        return FileDescriptor();
    }
    FileDescriptor folder(::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isValid()) {
        error = errno;
        return folder;
    }
    // The process's umask may have taken bits from the new folder.
    if (made && (error = makePrivate(folder.get(), privateFolderMode, modeNotKept)) != 0)
        return FileDescriptor();
    return folder;
}

FileDescriptor openFolderPath(int rootFd, const QByteArrayList& folders, int& error, bool& modeNotKept)
{
    FileDescriptor current(::fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
    if (!current.isValid())
        error = errno;
    for (const QByteArray& folder : folders) {
        if (!current.isValid())
            break;
        FileDescriptor next = openFolder(current.get(), folder, error, modeNotKept);
        current = std::move(next);
    }
    return current;
}

void writeAll(int fd, const char* data, size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size, offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw ArchiveExtractionError(Kind::writeFailed, systemErrorText(errno));
        }
        data += written;
        size -= size_t(written);
        offset += written;
    }
}

// Whether the file begins as a zip or rar archive does; what does not was never one, only named like one.
bool beginsLikeAnArchive(int fd, bool isZip)
{
    char start[8] = {};
    const ssize_t read = ::pread(fd, start, sizeof start, 0);
    const QByteArray bytes(start, std::max<ssize_t>(read, 0));
    if (isZip)
        return bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06") || bytes.startsWith("PK\x07\x08");
    return bytes.startsWith("Rar!\x1A\x07");
}

qint64 freeBytesBelow(int folderFd)
{
    struct statvfs space {};
    if (::fstatvfs(folderFd, &space) != 0)
        return std::numeric_limits<qint64>::max();
    return qint64(space.f_bavail) * qint64(space.f_frsize);
}

// Removes a temporary folder again unless the unpacking into it succeeded.
struct DiscardOnFailure {
    QString folder;
    ~DiscardOnFailure()
    {
        if (!folder.isEmpty())
            (void)FolderTree::remove(folder);
    }
};

// A new folder of our own: one that exists already (someone else's in a shared /tmp) is an error, not reused.
void createPrivateFolder(const QString& path)
{
    try {
        // A file system that keeps no modes is noted per file written into the folder.
        (void)PrivateFolder::createNew(path);
    } catch (const PrivateFolderError& error) {
        throw ArchiveExtractionError(Kind::temporaryFolderFailed, QString::fromStdString(error.what()));
    }
}

// Marks the new folder as this process's, so that a later start removes it should this process die first.
void writeOwner(const QString& folder)
{
    const std::optional<QByteArray> record = ExtractionFolderOwner::currentRecord();
    if (!record)
        return;   // without a record the folder counts as a leftover only once it is old
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(ExtractionFolderOwner::fileName));
    const FileDescriptor owner(::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!owner.isValid())
        throw ArchiveExtractionError(Kind::temporaryFolderFailed, systemErrorText(errno));
    const QByteArray line = *record + '\n';
    if (::write(owner.get(), line.constData(), size_t(line.size())) != line.size())
        throw ArchiveExtractionError(Kind::temporaryFolderFailed, systemErrorText(errno));
}

// Of a folder named like one of ours: whether it was left by a process that is gone. Only a folder of this
// user (not a link) counts; one without an owner record (made before records were kept, or being made
// right now) only once it is older than a day.
bool isLeftover(int parentFd, const char* name, const QDateTime& now)
{
    struct stat status {};
    if (::fstatat(parentFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode)
        || status.st_uid != ::geteuid())
        return false;
    const FileDescriptor folder(::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isValid())
        return false;
    // Opened without waiting: a pipe in its place must not hold the start up.
    const FileDescriptor owner(
        ::openat(folder.get(), ExtractionFolderOwner::fileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat ownerStatus {};
    const bool isFile = owner.isValid() && ::fstat(owner.get(), &ownerStatus) == 0 && S_ISREG(ownerStatus.st_mode);
    char record[256] = {};
    const ssize_t read = isFile ? ::read(owner.get(), record, sizeof record - 1) : -1;
    const ExtractionFolderOwner::State state =
        read > 0 ? ExtractionFolderOwner::stateOf(QByteArray(record, read)) : ExtractionFolderOwner::State::unknown;
    if (state != ExtractionFolderOwner::State::unknown)
        return state == ExtractionFolderOwner::State::gone;
    const QDateTime changed = QDateTime::fromSecsSinceEpoch(qint64(status.st_mtime), Qt::UTC);
    return changed.addDays(1) < now;
}

} // namespace

ArchiveExtractor::ArchiveExtractor() = default;

ArchiveExtractor::ArchiveExtractor(Limits limits) : m_limits(limits) {}

ArchiveExtractor::~ArchiveExtractor()
{
    removeTemporaryFolders();
}

bool ArchiveExtractor::isArchive(const NativePath& path)
{
    const QString extension = QFileInfo(path.toString()).suffix().toLower();
    return extension == QLatin1String("zip") || extension == QLatin1String("rar");
}

ArchiveExtraction ArchiveExtractor::extractArchive(const NativePath& archivePath)
{
    if (!isArchive(archivePath))
        throw ArchiveExtractionError(Kind::unsupportedArchiveType);
    ArchiveExtraction extraction;
    extraction.depth = depthOf(archivePath);
    if (extraction.depth >= m_limits.maxNestingDepth)
        throw ArchiveExtractionError(Kind::nestingTooDeep);
    // Opened without waiting and checked on the descriptor: a named pipe or a device would block the reader,
    // or never end, also one put in the archive's place after a check by name.
    const FileDescriptor archiveFile(
        ::open(archivePath.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!archiveFile.isValid())
        throw ArchiveExtractionError(Kind::unreadableArchive, systemErrorText(errno));
    struct stat status {};
    if (::fstat(archiveFile.get(), &status) != 0)
        throw ArchiveExtractionError(Kind::unreadableArchive, systemErrorText(errno));
    if (!S_ISREG(status.st_mode))
        throw ArchiveExtractionError(Kind::unreadableArchive, QStringLiteral("not a regular file"));
    if (status.st_size == 0)
        throw ArchiveExtractionError(Kind::emptyArchive);

    // Qt gives an empty path when TMPDIR names no folder; that must not become the root folder.
    const QString temporaryParent = QDir::tempPath();
    if (temporaryParent.isEmpty())
        throw ArchiveExtractionError(Kind::temporaryFolderFailed, QStringLiteral("no temporary folder"));
    extraction.temporaryFolder = temporaryParent + QLatin1String("/BrivelGatewayManualImport-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    extraction.extractedFolder = extraction.temporaryFolder + QLatin1String("/extracted");
    createPrivateFolder(extraction.temporaryFolder);
    DiscardOnFailure discard{extraction.temporaryFolder};
    writeOwner(extraction.temporaryFolder);
    createPrivateFolder(extraction.extractedFolder);
    const FileDescriptor root(
        ::open(QFile::encodeName(extraction.extractedFolder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!root.isValid())
        throw ArchiveExtractionError(Kind::temporaryFolderFailed, systemErrorText(errno));

    const bool isZip = QFileInfo(archivePath.toString()).suffix().toLower() == QLatin1String("zip");
    unpack(archiveFile.get(), isZip, root.get(), extraction);

    discard.folder.clear();
    m_temporaryFolders << extraction.temporaryFolder;
    m_unpacked << Unpacked{canonicalPath(extraction.extractedFolder).value_or(QByteArray()), extraction.depth};
    return extraction;
}

void ArchiveExtractor::removeTemporaryFolders()
{
    for (const QString& folder : std::as_const(m_temporaryFolders))
        (void)FolderTree::remove(folder);
    m_temporaryFolders.clear();
    m_unpacked.clear();
}

int ArchiveExtractor::removeLeftoverFolders(const QDateTime& now)
{
    const QString temporaryParent = QDir::tempPath();
    if (temporaryParent.isEmpty())
        return 0;
    const FileDescriptor parent(
        ::open(QFile::encodeName(temporaryParent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.isValid())
        return 0;
    const int listingFd = ::openat(parent.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* const listing = listingFd >= 0 ? ::fdopendir(listingFd) : nullptr;
    if (!listing) {
        if (listingFd >= 0)
            ::close(listingFd);
        return 0;
    }
    static const QRegularExpression ours(QStringLiteral("^BrivelGatewayManualImport-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"));
    QByteArrayList leftovers;
    while (const dirent* entry = ::readdir(listing))
        if (ours.match(QString::fromLatin1(entry->d_name)).hasMatch() && isLeftover(parent.get(), entry->d_name, now))
            leftovers << QByteArray(entry->d_name);
    ::closedir(listing);
    int removed = 0;
    for (const QByteArray& name : std::as_const(leftovers))
        removed += FolderTree::removeAt(parent.get(), name) ? 1 : 0;
    return removed;
}

int ArchiveExtractor::depthOf(const NativePath& archivePath) const
{
    const std::optional<QByteArray> canonical = canonicalPath(archivePath);
    if (!canonical)
        return 0;
    for (const Unpacked& unpacked : m_unpacked) {
        if (!unpacked.canonicalFolder.isEmpty() && canonical->startsWith(unpacked.canonicalFolder + '/'))
            return unpacked.depth + 1;
    }
    return 0;
}

void ArchiveExtractor::unpack(int archiveFd, bool isZip, int rootFd, ArchiveExtraction& extraction)
{
    const ArchiveReader reader(archive_read_new());
    if (!reader)
        throw ArchiveExtractionError(Kind::unreadableArchive);
    archive* const in = reader.get();
    const bool supported = isZip ? archive_read_support_format_zip(in) == ARCHIVE_OK
                                 : archive_read_support_format_rar(in) == ARCHIVE_OK
            && archive_read_support_format_rar5(in) == ARCHIVE_OK;
    qint64 entriesHere = 0;
    const auto unreadableHere = [&] {
        if (entriesHere == 0 && !beginsLikeAnArchive(archiveFd, isZip))
            return ArchiveExtractionError(Kind::notAnArchive, archiveText(in));
        return archiveUnreadable(in);
    };
    if (!supported || archive_read_open_fd(in, archiveFd, readBlockSize) != ARCHIVE_OK)
        throw unreadableHere();
    // Measured once per archive: what earlier archives of the import unpacked is already taken from it.
    const qint64 diskBudget = freeBytesBelow(rootFd) - m_limits.minFreeBytes;
    qint64 writtenHere = 0;

    const auto skipOrThrow = [&extraction](int error) {
        const std::optional<QString> problem = entryProblem(error);
        if (!problem)
            throw ArchiveExtractionError(Kind::writeFailed, systemErrorText(error));
        noteSkipped(extraction, *problem);
    };
    // Every path written stays short enough for the walk, the import and the removal to name it in one call.
    const qsizetype rootPathLength = QFile::encodeName(extraction.extractedFolder).size();

    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(in, &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
            throw unreadableHere();
        ++entriesHere;
        if (++m_entriesRead > m_limits.maxEntries)
            throw ArchiveExtractionError(Kind::entryLimitExceeded);

        const std::optional<QByteArrayList> components = safeComponents(entryName(entry));
        // Resource forks and Finder data stored beside the files by the other platform's zip tools: not content.
        if (isZip && components && !components->isEmpty() && components->first() == "__MACOSX")
            continue;
        const mode_t type = archive_entry_filetype(entry);
        const bool isLink = archive_entry_symlink(entry) || archive_entry_hardlink(entry);
        if (type == AE_IFDIR && components && components->isEmpty() && !isLink)
            continue;   // the archive's own top folder, "./"
        if (!components || components->isEmpty()) {
            noteSkipped(extraction, entryLeadsOutside);
            continue;
        }
        if (isLink || (type != AE_IFREG && type != AE_IFDIR)) {
            noteSkipped(extraction, entryNotAFile);
            continue;
        }
        if (rootPathLength + 1 + components->join('/').size() >= PATH_MAX) {
            noteSkipped(extraction, entryNameTooLong);
            continue;
        }

        int error = 0;
        if (type == AE_IFDIR) {
            if (!openFolderPath(rootFd, *components, error, extraction.privateModeNotKept).isValid())
                skipOrThrow(error);
            continue;
        }
        QByteArrayList folders = *components;
        const QByteArray fileName = folders.takeLast();
        const FileDescriptor parent = openFolderPath(rootFd, folders, error, extraction.privateModeNotKept);
        if (!parent.isValid()) {
            skipOrThrow(error);
            continue;
        }
        const FileDescriptor file(::openat(parent.get(), fileName.constData(),
                                           O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, privateFileMode));
        if (!file.isValid()) {
            skipOrThrow(errno);
            continue;
        }
        // Also for a file that an earlier entry of the same name made.
        if (const int modeError = makePrivate(file.get(), privateFileMode, extraction.privateModeNotKept))
            throw ArchiveExtractionError(Kind::writeFailed, systemErrorText(modeError));

        // Block by block: an entry is never held in memory whole, and the limits hold whatever the header says.
        // The archive bytes read for the entry so far include read-ahead: its ratio is measured on the low side.
        const qint64 entryStart = archive_filter_bytes(in, -1);
        qint64 end = 0;
        for (;;) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            const int read = archive_read_data_block(in, &block, &size, &offset);
            if (read == ARCHIVE_EOF)
                break;
            // A warning here is a checksum that does not match: the data is damaged.
            if (read != ARCHIVE_OK || offset < 0)
                throw archiveUnreadable(in);
            const qint64 growth = std::max<qint64>(0, offset + qint64(size) - end);
            if (growth > m_limits.maxTotalBytes - m_bytesWritten)
                throw ArchiveExtractionError(Kind::sizeLimitExceeded);
            if (growth > diskBudget - writtenHere)
                throw ArchiveExtractionError(Kind::diskSpaceExceeded);
            const qint64 packed = std::max<qint64>(archive_filter_bytes(in, -1) - entryStart, 1);
            if (end + growth > m_limits.ratioFreeBytes && end + growth > m_limits.maxCompressionRatio * packed)
                throw ArchiveExtractionError(Kind::compressionRatioExceeded);
            m_bytesWritten += growth;
            writtenHere += growth;
            writeAll(file.get(), static_cast<const char*>(block), size, off_t(offset));
            end = std::max(end, offset + qint64(size));
        }
        ++extraction.extractedFiles;
    }
    if (entriesHere == 0)
        throw ArchiveExtractionError(Kind::emptyArchive);
}
