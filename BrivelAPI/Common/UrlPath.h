#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// Appending path segments to the base URL of the cloud service.
class UrlPath {
public:
    UrlPath() = delete;

    // Appends each text as exactly one path segment, percent-encoded ("/", "?", "#" and "%" included),
    // in order. An empty list gives the URL unchanged. An empty segment, "." or ".." gives an invalid
    // URL, which the session refuses to send.
    static QUrl appendingPathComponents(const QUrl& url, const QStringList& segments);
    // Appends a fixed relative path of the library such as "api/user"; its slashes stay separators.
    static QUrl appendingPath(const QUrl& url, const QString& path);
};
