#include "BrivelGateway/Dashboard/GatewayLogReader.h"

#include "BrivelGateway/Dashboard/GatewayLogFileSegments.h"
#include "BrivelGateway/Log/GatewayLogWrittenLine.h"
#include "KorUtils/Concurrency/ParallelFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace {

QFileInfoList listedFiles(const QString& folder)
{
    const QFileInfo info(folder);
    const QDir dir(folder);
    if (!info.isDir() || !dir.isReadable())
        throw GatewayLogFolderError(QStringLiteral("The folder “%1” could not be listed.").arg(info.fileName()).toStdString());
    // Without QDir::Hidden, names beginning with a dot are left out.
    return dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
}

// Whether the byte ends a line: line feed, vertical tab, form feed or carriage return (a CR LF pair counts as
// two ends with an empty line between them, which is dropped). U+0085, U+2028 and U+2029 do not: JSON takes
// them unescaped inside a text, so a line may hold them; the ASCII ones cannot stand in a JSON line.
bool endsLine(char byte)
{
    return byte >= 0x0A && byte <= 0x0D;
}

// The line at bytes[from, from + size) as a byte array that shares the segment's buffer instead of holding a
// copy: a log's raw lines together are as large as the log itself. Like any shared byte array it copies
// itself before it is changed.
QByteArray sharedLine(const QByteArray& bytes, qsizetype from, qsizetype size)
{
    QByteArray::DataPointer& whole = const_cast<QByteArray&>(bytes).data_ptr();
    whole.d_ptr()->ref();
    return QByteArray(QByteArray::DataPointer(whole.d_ptr(), whole.data() + from, size));
}

// The row of one line of the segment; none when the line is not an event of the log.
std::optional<GatewayLogRow> decodedRow(const QString& fileName, const QByteArray& segment, QByteArrayView line,
                                        GatewayLogRepeatedTexts& texts)
{
    try {
        std::optional<GatewayLogEvent> written = decodeWrittenLogLine(line, &texts);
        GatewayLogEvent event = written ? std::move(*written)
                                        : GatewayLogEvent::fromJsonLine(QByteArray::fromRawData(line.data(), line.size()));
        QString id = event.eventId + QLatin1Char('-') + fileName;
        return GatewayLogRow{std::move(id), std::move(event), fileName,
                             sharedLine(segment, line.data() - segment.constData(), line.size())};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Appends the events of the segment's lines, from its last line up, until rows holds maxRows. The rows share
// the segment's bytes when their lines make up most of it; otherwise each keeps a copy of its own line, so
// that lines that are no events are not kept in memory by the few that are.
void appendSegmentRows(const QString& fileName, const QByteArray& segment, qsizetype maxRows, QList<GatewayLogRow>& rows,
                     GatewayLogRepeatedTexts& texts)
{
    const qsizetype firstRow = rows.size();
    qsizetype rowBytes = 0;
    for (qsizetype end = segment.size(); end > 0 && rows.size() < maxRows;) {
        qsizetype start = end;
        while (start > 0 && !endsLine(segment[start - 1]))
            --start;
        if (start < end) {
            if (std::optional<GatewayLogRow> row = decodedRow(fileName, segment, QByteArrayView(segment).sliced(start, end - start), texts)) {
                rowBytes += row->rawLine.size();
                rows.append(std::move(*row));
            }
        }
        end = start > 0 ? start - 1 : 0;
    }
    if (rowBytes < segment.size() / 2) {
        for (qsizetype i = firstRow; i < rows.size(); ++i)
            rows[i].rawLine = QByteArray(rows[i].rawLine.constData(), rows[i].rawLine.size());
    }
}

// The events of one file in reading order (its last line first), at most maxRows of them.
void appendFileRows(const QFileInfo& file, qsizetype maxRows, qint64 segmentBytes, QList<GatewayLogRow>& rows)
{
    GatewayLogFileSegments segments(file.filePath(), segmentBytes);
    const QString fileName = file.fileName();
    GatewayLogRepeatedTexts texts;
    while (rows.size() < maxRows) {
        const std::optional<QByteArray> segment = segments.previous();
        if (!segment)
            break;
        appendSegmentRows(fileName, *segment, maxRows, rows, texts);
    }
}

// Newest event first; events of the same second keep their reading order. Rows read newest file first,
// each from its last line up, are usually in that order already.
void sortNewestFirst(QList<GatewayLogRow>& rows)
{
    const auto newer = [](const GatewayLogRow& a, const GatewayLogRow& b) {
        return a.event.timestamp.toMSecsSinceEpoch() > b.event.timestamp.toMSecsSinceEpoch();
    };
    if (!std::is_sorted(rows.begin(), rows.end(), newer))
        std::stable_sort(rows.begin(), rows.end(), newer);
}

// At most maxRows events, reading one file after another and opening only as many as that needs.
QList<GatewayLogRow> readLimited(const QFileInfoList& files, qsizetype maxRows, qint64 segmentBytes)
{
    QList<GatewayLogRow> rows;
    for (qsizetype i = 0; i < files.size() && rows.size() < maxRows; ++i)
        appendFileRows(files[i], maxRows, segmentBytes, rows);
    return rows;
}

// Every event, the files read side by side, into one list in reading order.
QList<GatewayLogRow> readAll(const QFileInfoList& files, qint64 segmentBytes)
{
    QList<QList<GatewayLogRow>> perFile(files.size());
    parallelFor(files.size(), [&](qsizetype i) {
        appendFileRows(files[i], std::numeric_limits<qsizetype>::max(), segmentBytes, perFile[i]);
    });
    qsizetype count = 0;
    for (const QList<GatewayLogRow>& rows : std::as_const(perFile))
        count += rows.size();
    QList<GatewayLogRow> rows;
    rows.reserve(count);
    for (QList<GatewayLogRow>& fileRows : perFile) {
        for (GatewayLogRow& row : fileRows)
            rows.append(std::move(row));
        fileRows = {};
    }
    return rows;
}

} // namespace

namespace GatewayLogReader {

QList<GatewayLogRow> readRows(const QString& folder, std::optional<qsizetype> rowLimit, qint64 segmentBytes)
{
    if (!QFileInfo::exists(folder))
        return {};
    QFileInfoList files = listedFiles(folder);
    files.removeIf([](const QFileInfo& file) { return file.suffix() != QLatin1String("jsonl"); });
    const auto modified = [](const QFileInfo& file) {
        const QDateTime date = file.lastModified();
        return date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    };
    std::stable_sort(files.begin(), files.end(),
                     [&](const QFileInfo& a, const QFileInfo& b) { return modified(a) > modified(b); });

    QList<GatewayLogRow> rows = rowLimit ? readLimited(files, *rowLimit, segmentBytes) : readAll(files, segmentBytes);
    sortNewestFirst(rows);
    return rows;
}

void appendSearchText(const GatewayLogRow& row, QString& text)
{
    // Appends a part lower-cased; plain ASCII, the common case, without making a new string.
    const auto append = [&text](auto part, bool first = false) {
        if (!first)
            text.append(QLatin1Char(' '));
        const qsizetype from = text.size();
        text.append(part);
        for (qsizetype i = from; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c >= u'A' && c <= u'Z') {
                text[i] = QChar(c + (u'a' - u'A'));
            } else if (c > 0x7F) {
                const QString appended = text.sliced(from).toLower();
                text.truncate(from);
                text.append(appended);
                return;
            }
        }
    };
    const auto appendLatin1 = [&](const char* part) { append(QLatin1String(part)); };
    const GatewayLogEvent& event = row.event;
    append(QLatin1String(GatewayLogAction::rawText(event.action.value())), true);
    appendLatin1(GatewayLogCategory::rawText(event.category.value()));
    appendLatin1(GatewayLogLevel::rawText(event.level.value()));
    appendLatin1(GatewayLogOutcome::rawText(event.outcome.value()));
    append(event.correlationId ? QStringView(*event.correlationId) : QStringView());
    append(event.assocHash ? QStringView(*event.assocHash) : QStringView());
    append(event.fileHash ? QStringView(*event.fileHash) : QStringView());
    append(row.sourceFile);
    append(event.error ? QStringView(event.error->domain) : QStringView());
    append(event.error ? QStringView(event.error->message) : QStringView());
    if (event.details) {
        bool first = true;
        text.append(QLatin1Char(' '));
        for (auto entry = event.details->constBegin(); entry != event.details->constEnd(); ++entry) {
            append(entry.key(), first);
            text.append(QLatin1Char('='));
            append(entry.value(), true);
            first = false;
        }
    }
}

QString searchText(const GatewayLogRow& row)
{
    QString text;
    appendSearchText(row, text);
    return text;
}

int removeLogFiles(const QString& folder)
{
    if (!QFileInfo::exists(folder))
        return 0;
    int removed = 0;
    for (const QFileInfo& file : listedFiles(folder)) {
        if (file.suffix().toLower() != QLatin1String("jsonl"))
            continue;
        QFile target(file.filePath());
        if (!target.remove())
            throw GatewayLogFolderError(
                QStringLiteral("“%1” could not be removed: %2").arg(file.fileName(), target.errorString()).toStdString());
        ++removed;
    }
    return removed;
}

} // namespace GatewayLogReader
