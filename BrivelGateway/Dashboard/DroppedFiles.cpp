#include "BrivelGateway/Dashboard/DroppedFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QRegularExpression>

namespace DroppedFiles {

namespace {

// The file URL of an absolute path with "." and ".." taken out.
QUrl standardized(const QString& absolutePath)
{
    return QUrl::fromLocalFile(QDir::cleanPath(absolutePath));
}

} // namespace

QList<Item> items(const QMimeData& mimeData)
{
    QList<Item> found;
    const QList<QUrl> urls = mimeData.urls();
    if (!urls.isEmpty()) {
        for (const QUrl& url : urls)
            found << url;
        return found;
    }
    // Text is the drag's other form of the same items; it is read only when it has no URL list.
    if (!mimeData.hasText())
        return found;
    const QStringList lines = mimeData.text().split(QRegularExpression(QStringLiteral("[\r\n]")));
    for (const QString& line : lines) {
        if (!line.trimmed().isEmpty())
            found << line;
    }
    return found;
}

std::optional<QUrl> loadDroppedFileURL(const Item& item)
{
    if (const QString* text = std::get_if<QString>(&item)) {
        const std::optional<QUrl> url = fileURL(*text);
        if (!url)
            return std::nullopt;
        return standardized(url->toLocalFile());
    }
    const QUrl& url = std::get<QUrl>(item);
    if (!url.isValid())
        return std::nullopt;
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        if (!QDir::isAbsolutePath(path))
            return std::nullopt;
        return standardized(path);
    }
    // Some applications list a bare path instead of a file URL.
    if (url.scheme().isEmpty() && url.host().isEmpty()) {
        const QString path = url.path(QUrl::FullyDecoded);
        if (QDir::isAbsolutePath(path))
            return standardized(path);
    }
    return std::nullopt;
}

bool conformsToFileURL(const Item& item)
{
    return loadDroppedFileURL(item).has_value();
}

std::optional<QUrl> fileURL(const QString& droppedText)
{
    const QString trimmed = droppedText.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl parsed(trimmed);
    if (parsed.isValid() && parsed.isLocalFile()) {
        if (!QDir::isAbsolutePath(parsed.toLocalFile()))
            return std::nullopt;
        return parsed;
    }
    // A relative path would be taken from wherever the application happens to run: not a dropped file.
    if (!QDir::isAbsolutePath(trimmed))
        return std::nullopt;
    return QUrl::fromLocalFile(trimmed);
}

QList<QUrl> uniqueDroppedURLs(const QList<QUrl>& urls, QSet<QString>& seen)
{
    QList<QUrl> kept;
    for (const QUrl& url : urls) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        if (path.isEmpty())
            continue;
        // A path that does not exist keeps its links: the import reports it as it finds it.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        const QString resolved = canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
        if (resolved.isEmpty() || seen.contains(resolved))
            continue;
        seen.insert(resolved);
        kept << QUrl::fromLocalFile(resolved);
    }
    return kept;
}

} // namespace DroppedFiles
