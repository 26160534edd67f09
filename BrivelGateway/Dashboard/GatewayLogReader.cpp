#include "BrivelGateway/Dashboard/GatewayLogReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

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

bool isLineEnd(QChar c)
{
    switch (c.unicode()) {
    case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x85: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

std::optional<QString> utf8Text(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

namespace GatewayLogReader {

QList<QStringView> splitLines(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineEnd(text[i]))
            continue;
        if (i > start)
            lines.append(text.sliced(start, i - start));
        start = i + 1;   // a CR LF pair leaves an empty line between them, which is dropped
    }
    return lines;
}

QList<GatewayLogRow> readRows(const QString& folder, std::optional<qsizetype> rowLimit)
{
    QList<GatewayLogRow> rows;
    if (!QFileInfo::exists(folder))
        return rows;
    QFileInfoList files = listedFiles(folder);
    files.removeIf([](const QFileInfo& file) { return file.suffix() != QLatin1String("jsonl"); });
    const auto modified = [](const QFileInfo& file) {
        const QDateTime date = file.lastModified();
        return date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    };
    std::stable_sort(files.begin(), files.end(),
                     [&](const QFileInfo& a, const QFileInfo& b) { return modified(a) > modified(b); });
    const auto full = [&] { return rowLimit && rows.size() >= *rowLimit; };
    for (const QFileInfo& file : std::as_const(files)) {
        if (full())
            break;
        const std::optional<QString> text = utf8Text(file.filePath());
        if (!text)
            continue;
        const QString fileName = file.fileName();
        const QList<QStringView> lines = splitLines(*text);
        for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
            if (full())
                break;
            try {
                GatewayLogEvent event = GatewayLogEvent::fromJsonLine(line->toUtf8());
                QString id = event.eventId + QLatin1Char('-') + fileName;
                rows.append({std::move(id), std::move(event), fileName, line->toString()});
            } catch (const std::exception&) {
                // not an event of the log: left out
            }
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const GatewayLogRow& a, const GatewayLogRow& b) {
        return a.event.timestamp > b.event.timestamp;
    });
    return rows;
}

QString searchText(const GatewayLogRow& row)
{
    const GatewayLogEvent& event = row.event;
    QStringList parts{event.action.rawValue(),
                      event.category.rawValue(),
                      event.level.rawValue(),
                      event.outcome.rawValue(),
                      event.correlationId.value_or(QString()),
                      event.assocHash.value_or(QString()),
                      event.fileHash.value_or(QString()),
                      row.sourceFile,
                      event.error ? event.error->domain : QString(),
                      event.error ? event.error->message : QString()};
    if (event.details) {
        QStringList entries;
        for (auto entry = event.details->constBegin(); entry != event.details->constEnd(); ++entry)
            entries.append(entry.key() + QLatin1Char('=') + entry.value());
        parts.append(entries.join(QLatin1Char(' ')));
    }
    return parts.join(QLatin1Char(' ')).toLower();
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
