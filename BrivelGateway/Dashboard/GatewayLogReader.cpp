#include "BrivelGateway/Dashboard/GatewayLogReader.h"

#include "BrivelGateway/Log/GatewayLogWrittenLine.h"
#include "KorUtils/Concurrency/ParallelFor.h"
#include "KorUtils/Formatting/WellFormedUtf8.h"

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

// The length of the line end that starts at bytes[i] of UTF-8 text (LF, VT, FF, CR, NEL, LS, PS), 0 when
// none does. A CR LF pair counts as two ends with an empty line between them, which is dropped.
qsizetype lineEndLength(QByteArrayView bytes, qsizetype i)
{
    const auto byte = [&](qsizetype at) { return at < bytes.size() ? static_cast<uchar>(bytes[at]) : 0; };
    const uchar first = byte(i);
    if (first >= 0x0A && first <= 0x0D)
        return 1;
    if (first == 0xC2 && byte(i + 1) == 0x85)
        return 2;
    if (first == 0xE2 && byte(i + 1) == 0x80 && (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9))
        return 3;
    return 0;
}

// The whole file when it can be read, is not empty and is valid UTF-8.
std::optional<QByteArray> utf8Bytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return std::nullopt;
    if (!isWellFormedUtf8(bytes))
        return std::nullopt;
    return bytes;
}

// The lines of UTF-8 text, empty ones dropped; views into the bytes.
QList<QByteArrayView> splitUtf8Lines(QByteArrayView bytes)
{
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size();) {
        const qsizetype end = lineEndLength(bytes, i);
        if (end == 0) {
            ++i;
            continue;
        }
        if (i > start)
            lines.append(bytes.sliced(start, i - start));
        i += end;
        start = i;
    }
    if (bytes.size() > start)
        lines.append(bytes.sliced(start));
    return lines;
}

// The line at bytes[from, from + size) as a byte array that shares the file's buffer instead of holding a
// copy: a log's raw lines together are as large as the log itself. Like any shared byte array it copies
// itself before it is changed.
QByteArray sharedLine(const QByteArray& bytes, qsizetype from, qsizetype size)
{
    QByteArray::DataPointer& whole = const_cast<QByteArray&>(bytes).data_ptr();
    whole.d_ptr()->ref();
    return QByteArray(QByteArray::DataPointer(whole.d_ptr(), whole.data() + from, size));
}

// A log file's text and its lines, as views into it.
struct FileText {
    QString name;
    QByteArray bytes;
    QList<QByteArrayView> lines;
};

// The file's text split into lines; no lines when it cannot be read, is empty or is not valid UTF-8.
FileText fileText(const QFileInfo& file)
{
    FileText text{file.fileName(), {}, {}};
    if (std::optional<QByteArray> bytes = utf8Bytes(file.filePath())) {
        text.bytes = std::move(*bytes);
        text.lines = splitUtf8Lines(text.bytes);
    }
    return text;
}

// The row of one line of the file; none when the line is not an event of the log.
std::optional<GatewayLogRow> decodedRow(const FileText& file, QByteArrayView line, GatewayLogRepeatedTexts& texts)
{
    try {
        std::optional<GatewayLogEvent> written = decodeWrittenLogLine(line, &texts);
        GatewayLogEvent event = written ? std::move(*written)
                                        : GatewayLogEvent::fromJsonLine(QByteArray::fromRawData(line.data(), line.size()));
        QString id = event.eventId + QLatin1Char('-') + file.name;
        return GatewayLogRow{std::move(id), std::move(event), file.name,
                             sharedLine(file.bytes, line.data() - file.bytes.constData(), line.size())};
    } catch (const std::exception&) {
        return std::nullopt;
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
QList<GatewayLogRow> readLimited(const QFileInfoList& files, qsizetype maxRows)
{
    QList<GatewayLogRow> rows;
    for (qsizetype i = 0; i < files.size() && rows.size() < maxRows; ++i) {
        const FileText file = fileText(files[i]);
        GatewayLogRepeatedTexts texts;
        for (auto line = file.lines.crbegin(); line != file.lines.crend() && rows.size() < maxRows; ++line) {
            if (std::optional<GatewayLogRow> row = decodedRow(file, *line, texts))
                rows.append(std::move(*row));
        }
    }
    return rows;
}

// Every event, the files read and their lines decoded side by side, into one list in reading order.
QList<GatewayLogRow> readAll(const QFileInfoList& files)
{
    QList<FileText> texts(files.size());
    parallelFor(files.size(), [&](qsizetype i) { texts[i] = fileText(files[i]); });

    // Every line in reading order, then decoded in chunks of lines into the row at its own place.
    struct LineRef {
        const FileText* file;
        QByteArrayView line;
    };
    QList<LineRef> lines;
    for (const FileText& file : std::as_const(texts)) {
        for (auto line = file.lines.crbegin(); line != file.lines.crend(); ++line)
            lines.append({&file, *line});
    }
    QList<GatewayLogRow> rows(lines.size());
    QList<char> decoded(lines.size(), 0);
    constexpr qsizetype chunkSize = 2048;
    parallelFor((lines.size() + chunkSize - 1) / chunkSize, [&](qsizetype chunk) {
        GatewayLogRepeatedTexts repeated;
        const qsizetype end = std::min(lines.size(), (chunk + 1) * chunkSize);
        for (qsizetype i = chunk * chunkSize; i < end; ++i) {
            if (std::optional<GatewayLogRow> row = decodedRow(*lines[i].file, lines[i].line, repeated)) {
                rows[i] = std::move(*row);
                decoded[i] = 1;
            }
        }
    });

    // Lines that are no events leave no row behind.
    qsizetype kept = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!decoded[i])
            continue;
        if (kept != i)
            rows[kept] = std::move(rows[i]);
        ++kept;
    }
    rows.resize(kept);
    return rows;
}

} // namespace

namespace GatewayLogReader {

QList<GatewayLogRow> readRows(const QString& folder, std::optional<qsizetype> rowLimit)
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

    QList<GatewayLogRow> rows = rowLimit ? readLimited(files, *rowLimit) : readAll(files);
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
