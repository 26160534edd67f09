#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

// A transfer-log file read from its end towards its start in segments of whole lines (each segment ends where
// a line feed ends a line, or at the end of the file), so that reading takes the memory of one segment
// whatever the file's size. A line longer than a segment is left out. Bytes written to the file after it
// was opened are not read.
class GatewayLogFileSegments {
public:
    static constexpr qint64 defaultSegmentBytes = 8 * 1024 * 1024;

    explicit GatewayLogFileSegments(const QString& path, qint64 segmentBytes = defaultSegmentBytes);

    // Whether the file could be opened, is not empty and is well-formed UTF-8 throughout; checked segment by
    // segment on opening.
    bool isReadable() const { return m_readable; }
    // The next segment towards the file's start; none once the start is reached.
    std::optional<QByteArray> previous();

private:
    bool isWellFormedUtf8Throughout();
    QByteArray read(qint64 from, qint64 to);

    QFile m_file;
    qint64 m_segmentBytes;
    qint64 m_end = 0;   // the end of what is still to be read
    bool m_readable = false;
};
