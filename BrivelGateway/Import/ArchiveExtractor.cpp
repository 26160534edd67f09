#include "BrivelGateway/Import/ArchiveExtractor.h"

#include "BrivelGateway/Import/ArchiveExtractionError.h"
#include "KorUtils/Files/PrivateFolder.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

namespace {

using Kind = ArchiveExtractionError::Kind;

constexpr mode_t privateFolderMode = 0700;
constexpr mode_t privateFileMode = 0600;
constexpr size_t readBlockSize = 64 * 1024;

// A file descriptor that closes itself.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }

private:
    int m_fd;
};

struct ArchiveReadFree {
    void operator()(archive* reader) const { archive_read_free(reader); }
};
using ArchiveReader = std::unique_ptr<archive, ArchiveReadFree>;

QString systemText(int error)
{
    return QString::fromStdString(std::error_code(error, std::generic_category()).message());
}

QString archiveText(archive* reader)
{
    const char* text = archive_error_string(reader);
    return text ? QString::fromUtf8(text) : QString();
}

ArchiveExtractionError unreadable(archive* reader)
{
    return ArchiveExtractionError(Kind::unreadableArchive, archiveText(reader));
}

// A name that clashes inside the archive (a file where a folder should be, a name too long) costs only that entry.
bool isEntryProblem(int error)
{
    switch (error) {
    case EEXIST:
    case EISDIR:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EILSEQ:
    case EINVAL:
        return true;
    default:
        return false;
    }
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
        components << component;
    }
    return components;
}

// Opens the folder below parent, making it when missing, without following a link; invalid with error set on failure.
FileDescriptor openFolder(int parentFd, const QByteArray& name, int& error)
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
    if (made && ::fchmod(folder.get(), privateFolderMode) != 0) {
        error = errno;
        return FileDescriptor();
    }
    return folder;
}

FileDescriptor openFolderPath(int rootFd, const QByteArrayList& folders, int& error)
{
    FileDescriptor current(::fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
    if (!current.isValid())
        error = errno;
    for (const QByteArray& folder : folders) {
        if (!current.isValid())
            break;
        FileDescriptor next = openFolder(current.get(), folder, error);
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
            throw ArchiveExtractionError(Kind::writeFailed, systemText(errno));
        }
        data += written;
        size -= size_t(written);
        offset += written;
    }
}

// Removes a temporary folder again unless the unpacking into it succeeded.
struct DiscardOnFailure {
    QString folder;
    ~DiscardOnFailure()
    {
        if (!folder.isEmpty())
            QDir(folder).removeRecursively();
    }
};

// A new folder of our own: one that exists already (someone else's in a shared /tmp) is an error, not reused.
void createPrivateFolder(const QString& path)
{
    try {
        PrivateFolder::createNew(path);
    } catch (const PrivateFolderError& error) {
        throw ArchiveExtractionError(Kind::temporaryFolderFailed, QString::fromStdString(error.what()));
    }
}

} // namespace

ArchiveExtractor::ArchiveExtractor() = default;

ArchiveExtractor::ArchiveExtractor(Limits limits) : m_limits(limits) {}

ArchiveExtractor::~ArchiveExtractor()
{
    removeTemporaryFolders();
}

bool ArchiveExtractor::isArchive(const QString& path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    return extension == QLatin1String("zip") || extension == QLatin1String("rar");
}

ArchiveExtraction ArchiveExtractor::extractArchive(const QString& archivePath)
{
    if (!isArchive(archivePath))
        throw ArchiveExtractionError(Kind::unsupportedArchiveType);
    ArchiveExtraction extraction;
    extraction.depth = depthOf(archivePath);
    if (extraction.depth >= m_limits.maxNestingDepth)
        throw ArchiveExtractionError(Kind::nestingTooDeep);
    // A named pipe or a device would block the reader, or never end.
    if (!QFileInfo(archivePath).isFile())
        throw ArchiveExtractionError(Kind::unreadableArchive, QStringLiteral("not a regular file"));

    // Qt gives an empty path when TMPDIR names no folder; that must not become the root folder.
    const QString temporaryParent = QDir::tempPath();
    if (temporaryParent.isEmpty())
        throw ArchiveExtractionError(Kind::temporaryFolderFailed, QStringLiteral("no temporary folder"));
    extraction.temporaryFolder = temporaryParent + QLatin1String("/BrivelGatewayManualImport-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    extraction.extractedFolder = extraction.temporaryFolder + QLatin1String("/extracted");
    createPrivateFolder(extraction.temporaryFolder);
    DiscardOnFailure discard{extraction.temporaryFolder};
    createPrivateFolder(extraction.extractedFolder);
    const FileDescriptor root(
        ::open(QFile::encodeName(extraction.extractedFolder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!root.isValid())
        throw ArchiveExtractionError(Kind::temporaryFolderFailed, systemText(errno));

    const bool isZip = QFileInfo(archivePath).suffix().toLower() == QLatin1String("zip");
    unpack(archivePath, isZip, root.get(), extraction);

    discard.folder.clear();
    m_temporaryFolders << extraction.temporaryFolder;
    m_unpacked << Unpacked{QFileInfo(extraction.extractedFolder).canonicalFilePath(), extraction.depth};
    return extraction;
}

void ArchiveExtractor::removeTemporaryFolders()
{
    for (const QString& folder : std::as_const(m_temporaryFolders))
        QDir(folder).removeRecursively();
    m_temporaryFolders.clear();
    m_unpacked.clear();
}

int ArchiveExtractor::depthOf(const QString& archivePath) const
{
    const QString canonical = QFileInfo(archivePath).canonicalFilePath();
    if (canonical.isEmpty())
        return 0;
    for (const Unpacked& unpacked : m_unpacked) {
        if (canonical.startsWith(unpacked.canonicalFolder + QLatin1Char('/')))
            return unpacked.depth + 1;
    }
    return 0;
}

void ArchiveExtractor::unpack(const QString& archivePath, bool isZip, int rootFd, ArchiveExtraction& extraction)
{
    const ArchiveReader reader(archive_read_new());
    if (!reader)
        throw ArchiveExtractionError(Kind::unreadableArchive);
    archive* const in = reader.get();
    const bool supported = isZip ? archive_read_support_format_zip(in) == ARCHIVE_OK
                                 : archive_read_support_format_rar(in) == ARCHIVE_OK
            && archive_read_support_format_rar5(in) == ARCHIVE_OK;
    if (!supported || archive_read_open_filename(in, QFile::encodeName(archivePath).constData(), readBlockSize)
            != ARCHIVE_OK)
        throw unreadable(in);

    const auto skipOrThrow = [&extraction](int error) {
        if (!isEntryProblem(error))
            throw ArchiveExtractionError(Kind::writeFailed, systemText(error));
        ++extraction.skippedEntries;
    };

    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(in, &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
            throw unreadable(in);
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
        if (!components || components->isEmpty() || isLink || (type != AE_IFREG && type != AE_IFDIR)) {
            ++extraction.skippedEntries;
            continue;
        }

        int error = 0;
        if (type == AE_IFDIR) {
            if (!openFolderPath(rootFd, *components, error).isValid())
                skipOrThrow(error);
            continue;
        }
        QByteArrayList folders = *components;
        const QByteArray fileName = folders.takeLast();
        const FileDescriptor parent = openFolderPath(rootFd, folders, error);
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
        if (::fchmod(file.get(), privateFileMode) != 0)
            throw ArchiveExtractionError(Kind::writeFailed, systemText(errno));

        // Block by block: an entry is never held in memory whole, and the size limit holds whatever the header says.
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
                throw unreadable(in);
            const qint64 growth = std::max<qint64>(0, offset + qint64(size) - end);
            if (growth > m_limits.maxTotalBytes - m_bytesWritten)
                throw ArchiveExtractionError(Kind::sizeLimitExceeded);
            m_bytesWritten += growth;
            writeAll(file.get(), static_cast<const char*>(block), size, off_t(offset));
            end = std::max(end, offset + qint64(size));
        }
        ++extraction.extractedFiles;
    }
}
