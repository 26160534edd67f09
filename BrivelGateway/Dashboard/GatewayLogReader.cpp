#include "BrivelGateway/Dashboard/GatewayLogReader.h"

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

// The events of one log file from its last line up, at most maxRows of them.
QList<GatewayLogRow> readFile(const QFileInfo& file, qsizetype maxRows)
{
    QList<GatewayLogRow> rows;
    if (maxRows <= 0)
        return rows;
    const std::optional<QByteArray> bytes = utf8Bytes(file.filePath());
    if (!bytes)
        return rows;
    const QString fileName = file.fileName();
    const QList<QByteArrayView> lines = splitUtf8Lines(*bytes);
    rows.reserve(std::min(maxRows, lines.size()));
    for (auto line = lines.crbegin(); line != lines.crend() && rows.size() < maxRows; ++line) {
        try {
            GatewayLogEvent event = GatewayLogEvent::fromJsonLine(QByteArray::fromRawData(line->data(), line->size()));
            QString id = event.eventId + QLatin1Char('-') + fileName;
            rows.append({std::move(id), std::move(event), fileName, line->toByteArray()});
        } catch (const std::exception&) {
            // not an event of the log: left out
        }
    }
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

    // In reading order: newest file first, each from its last line up.
    QList<QList<GatewayLogRow>> perFile(files.size());
    if (rowLimit) {
        // Only as many files as the limit needs are opened.
        qsizetype read = 0;
        for (qsizetype i = 0; i < files.size() && read < *rowLimit; ++i) {
            perFile[i] = readFile(files[i], *rowLimit - read);
            read += perFile[i].size();
        }
    } else {
        parallelFor(files.size(), [&](qsizetype i) {
            perFile[i] = readFile(files[i], std::numeric_limits<qsizetype>::max());
        });
    }

    // Newest event first; events of the same second keep their reading order. Each row is moved
    // once, from its file's list into its place.
    struct Place {
        qint64 time;
        qsizetype file;
        qsizetype row;
    };
    QList<Place> order;
    for (qsizetype file = 0; file < perFile.size(); ++file) {
        for (qsizetype row = 0; row < perFile[file].size(); ++row)
            order.append({perFile[file][row].event.timestamp.toMSecsSinceEpoch(), file, row});
    }
    std::stable_sort(order.begin(), order.end(), [](const Place& a, const Place& b) { return a.time > b.time; });
    QList<GatewayLogRow> sorted;
    sorted.reserve(order.size());
    for (const Place& place : std::as_const(order))
        sorted.append(std::move(perFile[place.file][place.row]));
    return sorted;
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
