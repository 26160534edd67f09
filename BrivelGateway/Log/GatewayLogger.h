#pragma once

#include "BrivelGateway/Log/GatewayLogFileSink.h"
#include "BrivelGateway/Log/GatewayLogging.h"
#include "KorUtils/Concurrency/SerialExecutor.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The one writer of the transfer log. log() returns at once; on its own thread, in the order of the
// calls, each event goes first to the system log and then to the log files. Also home of the
// redaction helpers with which producers hash paths and identifiers before they enter an event.
class GatewayLogger final : public GatewayLogging {
public:
    // Gets a syslog priority and the entry's text; the default hands it to syslog(3).
    using SystemLogWriter = std::function<void(int priority, const QByteArray& entry)>;

    // The application object's logger: files in GatewayLogFileSink::defaultLogDirectory(), 5 MiB each.
    // Throws when no application object made one (a test that gives the application its logger).
    static GatewayLogger& shared();

    explicit GatewayLogger(std::unique_ptr<GatewayLogFileSink> fileSink, SystemLogWriter systemLog = writeToSyslog);
    // Writes what is still queued, then ends the writing thread.
    ~GatewayLogger() override;
    GatewayLogger(const GatewayLogger&) = delete;
    GatewayLogger& operator=(const GatewayLogger&) = delete;

    void log(const GatewayLogEvent& event) override;

    // SHA-256 of the trimmed text as 64 lower-case hex digits; none for no text or a blank one.
    static std::optional<QString> sha256Hex(const std::optional<QString>& text);
    // sha256Hex of the absolute path with "." and ".." resolved, so two spellings of a path agree.
    static std::optional<QString> fileHash(const std::optional<QString>& path);
    // The file's size; none without a path or when it cannot be read.
    static std::optional<qint64> fileSizeBytes(const std::optional<QString>& path);

    // "action=… outcome=… eventId=…" and the event's other present fields, as the system log shows it.
    static QString messageLine(const GatewayLogEvent& event);
    // The system-log entry: the category, then the message line, control characters escaped.
    static QByteArray systemLogEntry(const GatewayLogEvent& event);
    // debug and info as themselves; warning and error as errors.
    static int systemLogPriority(GatewayLogLevel level);
    // syslog(priority, "%s", entry) when the priority is enabled.
    static void writeToSyslog(int priority, const QByteArray& entry);

private:
    void write(const GatewayLogEvent& event);

    std::unique_ptr<GatewayLogFileSink> m_fileSink;
    SystemLogWriter m_systemLog;
    SerialExecutor m_writer;   // last: it starts once everything it uses exists, and ends first
};
