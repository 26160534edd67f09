#include "BrivelGateway/Log/GatewayLogFileSink.h"

#include "KorUtils/Files/PrivateFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString logFilePrefix = QStringLiteral("gateway-transfer-");
const QString logFileExtension = QStringLiteral(".jsonl");

std::optional<quint64> fileSize(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return static_cast<quint64>(status.st_size);
}

bool fileExists(const QString& path)
{
    return ::access(QFile::encodeName(path).constData(), F_OK) == 0;
}

// Appends one whole line to an existing file with one open and close. A write cut short (a full disk,
// a size limit) is cut back off where the line began, so the file keeps whole lines of UTF-8 and the
// next line starts on a line of its own: only this event is lost. False when the cut could not be
// undone and the file must be left for a new one.
[[nodiscard]] bool appendLine(const QString& path, const QByteArray& line)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (descriptor < 0)
        return true;   // nothing written
    struct stat status {};
    const bool startKnown = ::fstat(descriptor, &status) == 0;
    qsizetype written = 0;
    while (written < line.size()) {
        const ssize_t result =
            ::write(descriptor, line.constData() + written, static_cast<size_t>(line.size() - written));
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            break;
        written += result;
    }
    bool fileIntact = written == line.size();
    if (!fileIntact && startKnown)
        fileIntact = ::ftruncate(descriptor, status.st_size) == 0;
    ::close(descriptor);
    return fileIntact;
}

} // namespace

GatewayLogFileSink::GatewayLogFileSink(quint64 maxFileSizeBytes)
    : GatewayLogFileSink(maxFileSizeBytes, defaultLogDirectory())
{
}

GatewayLogFileSink::GatewayLogFileSink(quint64 maxFileSizeBytes, QString logDirectory, qsizetype maxFileCount,
                                       quint64 maxTotalBytes)
    : m_maxFileSizeBytes(maxFileSizeBytes),
      m_logDirectory(std::move(logDirectory)),
      m_maxFileCount(maxFileCount),
      m_maxTotalBytes(maxTotalBytes)
{
    // Created once; while it is missing later, events are dropped.
    if (m_logDirectory.isEmpty())
        return;
    try {
        PrivateFolder::ensure(m_logDirectory);
    } catch (const PrivateFolderError&) {
        // The log must not stop its producers: without the folder the events are dropped, and the
        // logger's system-log copy is their only trace.
    }
}

QString GatewayLogFileSink::defaultLogDirectory()
{
    // The user's own data folder: never a shared temporary folder, which others could write into.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty())
        return {};
    return dataHome + QStringLiteral("/BrivelGateway/Logs");
}

bool GatewayLogFileSink::isLogFileName(const QString& fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^gateway-transfer-\\d{8}-\\d{6}-[0-9A-F]{8}\\.jsonl$"));
    return pattern.match(fileName).hasMatch();
}

void GatewayLogFileSink::write(const GatewayLogEvent& event)
{
    if (m_logDirectory.isEmpty())
        return;
    QByteArray line;
    try {
        line = event.toJsonLine();
    } catch (const std::exception&) {
        return;   // the logger's system-log copy is the event's only trace
    }
    line.append('\n');
    rotateIfNeeded(static_cast<quint64>(line.size()));
    if (!appendLine(resolveActiveLogFile(), line))
        m_activeLogFile.reset();   // the next event starts a file of whole lines
}

void GatewayLogFileSink::rotateIfNeeded(quint64 incomingBytes)
{
    const QString active = resolveActiveLogFile();
    const quint64 size = fileSize(active).value_or(0);
    // A file is left before it would reach the limit: the last line that fits leaves it below it.
    if (size + incomingBytes >= m_maxFileSizeBytes) {
        m_activeLogFile.reset();
        resolveActiveLogFile();
    }
}

QString GatewayLogFileSink::resolveActiveLogFile()
{
    if (m_activeLogFile && fileExists(*m_activeLogFile))
        return *m_activeLogFile;
    m_activeLogFile.reset();

    const QString path = m_logDirectory + QLatin1Char('/') + newLogFileName();
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor >= 0)
        ::close(descriptor);
    m_activeLogFile = path;
    removeOldFiles();
    return path;
}

QString GatewayLogFileSink::newLogFileName() const
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDate date = now.date();
    const QTime time = now.time();
    const QString stamp = QString::asprintf("%04d%02d%02d-%02d%02d%02d", date.year(), date.month(), date.day(),
                                            time.hour(), time.minute(), time.second());
    const QString unique = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper();
    return logFilePrefix + stamp + QLatin1Char('-') + unique + logFileExtension;
}

void GatewayLogFileSink::removeOldFiles()
{
    struct LogFile {
        QString path;
        QString stamp;   // creation time from the name
        qint64 modifiedNanoseconds = 0;
        quint64 size = 0;
    };
    QList<LogFile> files;
    quint64 totalBytes = 0;
    for (const QString& name : QDir(m_logDirectory).entryList(QDir::Files | QDir::Hidden)) {
        if (!isLogFileName(name))
            continue;
        LogFile file{m_logDirectory + QLatin1Char('/') + name, name.mid(logFilePrefix.size(), 15)};
        struct stat status {};
        if (::stat(QFile::encodeName(file.path).constData(), &status) == 0) {
            file.modifiedNanoseconds = qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
            file.size = static_cast<quint64>(status.st_size);
        }
        totalBytes += file.size;
        files.append(file);
    }
    // Oldest first: by the creation time in the name, then by the last write.
    std::sort(files.begin(), files.end(), [](const LogFile& left, const LogFile& right) {
        return std::tie(left.stamp, left.modifiedNanoseconds) < std::tie(right.stamp, right.modifiedNanoseconds);
    });
    qsizetype remaining = files.size();
    for (const LogFile& file : files) {
        if (remaining <= m_maxFileCount && totalBytes <= m_maxTotalBytes)
            break;
        if (file.path == m_activeLogFile)
            continue;
        if (::unlink(QFile::encodeName(file.path).constData()) == 0) {
            --remaining;
            totalBytes -= qMin(file.size, totalBytes);
        }
    }
}
