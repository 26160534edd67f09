#pragma once

#include "BrivelGateway/Log/GatewayLogEvent.h"

#include <QString>

#include <optional>

// Appends transfer-log events as JSON lines to "gateway-transfer-<UTC time>-<8 hex>.jsonl" files in
// the log folder, starting a new file before one would reach the size limit, and removes the oldest
// files beyond a count and a total size. Not thread-safe: its one owner calls it from one thread.
// Nothing is reported: an event that cannot be written is dropped.
class GatewayLogFileSink {
public:
    static constexpr quint64 defaultMaxFileSizeBytes = 5'242'880;
    static constexpr qsizetype defaultMaxFileCount = 30;
    static constexpr quint64 defaultMaxTotalBytes = 100 * 1024 * 1024;

    explicit GatewayLogFileSink(quint64 maxFileSizeBytes);
    GatewayLogFileSink(quint64 maxFileSizeBytes, QString logDirectory, qsizetype maxFileCount = defaultMaxFileCount,
                       quint64 maxTotalBytes = defaultMaxTotalBytes);

    // "BrivelGateway/Logs" in the user's data folder ($XDG_DATA_HOME, else ~/.local/share); creates nothing.
    static QString defaultLogDirectory();
    // Whether a file name is one of the log's own.
    static bool isLogFileName(const QString& fileName);

    void write(const GatewayLogEvent& event);

    const QString& logDirectory() const { return m_logDirectory; }
    const std::optional<QString>& activeLogFile() const { return m_activeLogFile; }

private:
    void rotateIfNeeded(quint64 incomingBytes);
    QString resolveActiveLogFile();
    QString newLogFileName() const;
    void removeOldFiles();

    quint64 m_maxFileSizeBytes;
    QString m_logDirectory;
    qsizetype m_maxFileCount;
    quint64 m_maxTotalBytes;
    std::optional<QString> m_activeLogFile;
};
