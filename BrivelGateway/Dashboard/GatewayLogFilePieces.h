#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

// A transfer-log file read from its end towards its start in pieces of whole lines (each piece ends where
// a line feed ends a line, or at the end of the file), so that reading takes the memory of one piece
// whatever the file's size. A line longer than a piece is left out. Bytes written to the file after it
// was opened are not read.
class GatewayLogFilePieces {
public:
    static constexpr qint64 defaultPieceBytes = 8 * 1024 * 1024;

    explicit GatewayLogFilePieces(const QString& path, qint64 pieceBytes = defaultPieceBytes);

    // Whether the file could be opened, is not empty and is well-formed UTF-8 throughout; checked piece by
    // piece on opening.
    bool isReadable() const { return m_readable; }
    // The next piece towards the file's start; none once the start is reached.
    std::optional<QByteArray> previous();

private:
    bool isWellFormedUtf8Throughout();
    QByteArray read(qint64 from, qint64 to);

    QFile m_file;
    qint64 m_pieceBytes;
    qint64 m_end = 0;   // the end of what is still to be read
    bool m_readable = false;
};
