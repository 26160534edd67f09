#pragma once

#include "BrivelGateway/Dashboard/GatewayLogFileSegments.h"
#include "BrivelGateway/Log/GatewayLogEvent.h"

#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

// One line of the transfer log as the log viewer lists it.
struct GatewayLogRow {
    QString id;           // the event's id, "-", the file name; not unique when a file repeats an id
    GatewayLogEvent event;
    QString sourceFile;   // the file's name
    QByteArray rawLine;   // the line as read (UTF-8), without its line end

    bool operator==(const GatewayLogRow&) const = default;
};

// The log folder exists but cannot be listed.
class GatewayLogFolderError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace GatewayLogReader {

// Reads every "*.jsonl" file (lower case, not hidden) of the folder, newest file first and each
// file from its last line up, stopping once rowLimit rows are read; then sorts the rows newest event
// first, keeping reading order between events of the same second. A file that cannot be read, is
// empty or is not UTF-8 is skipped, and so is a line that is not an event. No folder: no rows.
// Throws GatewayLogFolderError when the folder cannot be listed. Blocking: run it off the GUI thread;
// without a limit, the files are read side by side on several threads. Each file is read in segments
// of segmentBytes from its end (a line longer than a segment is left out): the memory taken grows with
// the events read, not with the size of the files or the lines that are no events.
QList<GatewayLogRow> readRows(const QString& folder, std::optional<qsizetype> rowLimit = std::nullopt,
                              qint64 segmentBytes = GatewayLogFileSegments::defaultSegmentBytes);

// The lower-cased text a search is matched against: action, category, level, outcome, correlation id,
// association hash, file hash, file name, error domain and message, and "key=value" per detail.
QString searchText(const GatewayLogRow& row);
// The same appended to text, which a caller can reuse from row to row.
void appendSearchText(const GatewayLogRow& row, QString& text);

// Deletes every "*.jsonl" file (any case, not hidden) of the folder and returns how many; 0 when there
// is no folder. Throws GatewayLogFolderError when the folder cannot be listed or a file not removed;
// the files removed before stay removed.
int removeLogFiles(const QString& folder);

} // namespace GatewayLogReader
