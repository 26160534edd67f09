#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

class QMimeData;

// What a drag from the desktop carries, read as files to import: the URLs of its URI list, or else
// the lines of its text, each one item. An item names a file when it is a local file URL, a URL with
// no scheme holding an absolute path, or text that is a file URL or an absolute path; other text
// (a word, a web address, a relative path) names nothing.
namespace DroppedFiles {

using Item = std::variant<QUrl, QString>;

// The items of a drag, in its order.
QList<Item> items(const QMimeData& mimeData);

// The file URL an item names, with "." and ".." taken out of its path (links are not resolved); none
// when it names no file.
std::optional<QUrl> loadDroppedFileURL(const Item& item);

// Whether the item names a file: a drag is taken only when one of its items does.
bool conformsToFileURL(const Item& item);

// The file URL of dropped text, trimmed of white space and line breaks: the text itself when it is a
// file URL with an absolute path, else the file URL of the text as an absolute path; none for blank
// text and for anything else.
std::optional<QUrl> fileURL(const QString& droppedText);

// The URLs with their links resolved, each real path once: a path already in seen (compared as a
// string, so case matters) or an empty one is dropped, the others are added to seen. Returns the
// resolved URLs that are kept, in the order given. Touches the file system: call it off the GUI thread.
QList<QUrl> uniqueDroppedURLs(const QList<QUrl>& urls, QSet<QString>& seen);

} // namespace DroppedFiles
