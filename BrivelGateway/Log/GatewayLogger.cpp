/*
 * Turns transfer-log events into system-log entries and log-file writes, off the caller's thread.
 * log() queues a copy of the event on a serial executor, and the executor's task calls write().
 * write() hands the event first to the system-log writer, with a priority from the level and an
 * entry from systemLogEntry(), and then to the file sink, skipping either one when it is absent.
 * The static helpers hash text and paths and read file sizes so producers put only digests into
 * events. messageLine() and systemLogEntry() build the key=value text, with control characters
 * escaped.
 */
#include "BrivelGateway/Log/GatewayLogger.h"

#include "BrivelGateway/ApplicationMember.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>
#include <syslog.h>

namespace {

// Control characters would split or forge system-log lines: they are written as \xNN.
QByteArray escapeControlCharacters(const QString& text)
{
    // Each escape adds three characters, so the 16 spare units cover a few escapes without
    // regrowing.
    QString escaped;
    escaped.reserve(text.size() + 16);
    for (const QChar character : text) {
        // Works on UTF-16 code units: surrogate halves lie at 0xD800 and above, so characters
        // outside the BMP pass through untouched.
        const char16_t unit = character.unicode();
        // C0 controls, DEL and the C1 range are escaped; e.g. a newline U+000A becomes the four
        // characters \x0a, so one event can never start a second syslog line.
        if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F))
            escaped.append(QStringLiteral("\\x%1").arg(static_cast<uint>(unit), 2, 16, QLatin1Char('0')));
        else
            escaped.append(character);
    }
    return escaped.toUtf8();
}

} // namespace

GatewayLogger& GatewayLogger::shared()
{
    return ApplicationMember<GatewayLogger>::get("GatewayLogger");
}

GatewayLogger::GatewayLogger(std::unique_ptr<GatewayLogFileSink> fileSink, SystemLogWriter systemLog)
    : m_fileSink(std::move(fileSink)), m_systemLog(std::move(systemLog)), m_writer(QStringLiteral("gateway.logging"))
{
}

// The writer's destructor writes what is still queued before the sink and the system-log writer go.
GatewayLogger::~GatewayLogger() = default;

void GatewayLogger::log(const GatewayLogEvent& event)
{
    // The event is copied into the task, so callers may change or drop theirs as soon as log()
    // returns; tasks run one at a time, in the order of the calls.
    m_writer.post([this, event] { write(event); });
}

void GatewayLogger::write(const GatewayLogEvent& event)
{
    // An empty SystemLogWriter or a null sink just skips that destination; a logger with neither
    // drops events.
    if (m_systemLog)
        m_systemLog(systemLogPriority(event.level), systemLogEntry(event));
    if (m_fileSink)
        m_fileSink->write(event);
}

std::optional<QString> GatewayLogger::sha256Hex(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    // Trimming first makes "  abc " and "abc" hash alike, and a whitespace-only text gives none.
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // toHex() gives lower-case digits: 32 digest bytes become 64 characters.
    return QString::fromLatin1(QCryptographicHash::hash(trimmed.toUtf8(), QCryptographicHash::Sha256).toHex());
}

std::optional<QString> GatewayLogger::fileHash(const std::optional<QString>& path)
{
    if (!path || path->isEmpty())
        return std::nullopt;
    // A relative path is taken against the current directory and then cleaned; e.g. with /tmp
    // current, "a/../b.txt" and "/tmp/b.txt" hash the same. Symbolic links are not resolved.
    return sha256Hex(QDir::cleanPath(QFileInfo(*path).absoluteFilePath()));
}

std::optional<qint64> GatewayLogger::fileSizeBytes(const std::optional<QString>& path)
{
    if (!path || path->isEmpty())
        return std::nullopt;
    struct stat status {};
    // stat follows symbolic links. A missing file, or anything but a regular file (a directory, a
    // device), gives none.
    if (::stat(QFile::encodeName(*path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return static_cast<qint64>(status.st_size);
}

QString GatewayLogger::messageLine(const GatewayLogEvent& event)
{
    QStringList parts;
    const auto add = [&parts](const char* name, const QString& value) {
        parts.append(QLatin1String(name) + QLatin1Char('=') + value);
    };
    // The keys always come in this order, and absent optionals are left out; e.g. "action=…
    // outcome=… eventId=… attempt=2".
    add("action", event.action.rawValue());
    add("outcome", event.outcome.rawValue());
    add("eventId", event.eventId);
    if (event.correlationId)
        add("correlationId", *event.correlationId);
    if (event.assocHash)
        add("assocHash", *event.assocHash);
    if (event.fileHash)
        add("fileHash", *event.fileHash);
    if (event.fileSizeBytes)
        add("fileSizeBytes", QString::number(*event.fileSizeBytes));
    if (event.attempt)
        add("attempt", QString::number(*event.attempt));
    // An empty map is left out just like an absent one. QMap iterates in key order, so the output
    // reads e.g. details={a=1,b=2}.
    if (event.details && !event.details->isEmpty()) {
        QStringList entries;
        for (auto entry = event.details->constBegin(); entry != event.details->constEnd(); ++entry)
            entries.append(entry.key() + QLatin1Char('=') + entry.value());
        add("details", QLatin1Char('{') + entries.join(QLatin1Char(',')) + QLatin1Char('}'));
    }
    if (event.error) {
        // The three-argument arg() fills %1 to %3 in one pass, so a "%2" inside the domain or
        // message is not expanded again.
        add("error", QStringLiteral("{domain=%1,code=%2,message=%3}")
                         .arg(event.error->domain, QString::number(event.error->code), event.error->message));
    }
    return parts.join(QLatin1Char(' '));
}

QByteArray GatewayLogger::systemLogEntry(const GatewayLogEvent& event)
{
    // syslog has no category of its own: it leads the entry.
    return escapeControlCharacters(QLatin1Char('[') + event.category.rawValue() + QStringLiteral("] ")
                                   + messageLine(event));
}

int GatewayLogger::systemLogPriority(GatewayLogLevel level)
{
    switch (level.value()) {
    case GatewayLogLevel::debug:
        return LOG_DEBUG;
    case GatewayLogLevel::info:
        return LOG_INFO;
    case GatewayLogLevel::warning:
    case GatewayLogLevel::error:
        // Warnings share LOG_ERR with errors.
        return LOG_ERR;
    }
    // Reached only for a value outside the listed enumerators.
    return LOG_ERR;
}

void GatewayLogger::writeToSyslog(int priority, const QByteArray& entry)
{
    // setlogmask(0) reads the current mask without changing it; entries with a masked-out priority
    // are never handed to syslog.
    if ((setlogmask(0) & LOG_MASK(priority)) == 0)
        return;
    // The "%s" format keeps any % in the entry from being read as a conversion.
    syslog(priority, "%s", entry.constData());
}
