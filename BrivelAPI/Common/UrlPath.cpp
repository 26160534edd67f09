/*
 * Builds service URLs by percent-encoding each segment and joining it to the base URL's already
 * encoded path.
 */
#include "BrivelAPI/Common/UrlPath.h"

QUrl UrlPath::appendingPathComponents(const QUrl& url, const QStringList& segments)
{
    if (segments.isEmpty())
        return url;
    QString path = url.path(QUrl::FullyEncoded);
    // Dropping one trailing slash makes base "/v1/" plus "api" give "/v1/api" rather than
    // "/v1//api".
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    for (const QString& segment : segments) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return QUrl();
        path += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(segment));
    }
    QUrl appended = url;
    appended.setPath(path, QUrl::StrictMode);
    return appended;
}

QUrl UrlPath::appendingPath(const QUrl& url, const QString& path)
{
    // Splitting with SkipEmptyParts drops doubled and edge slashes, so "/api//user/" appends just
    // "api" and "user".
    return appendingPathComponents(url, path.split(QLatin1Char('/'), Qt::SkipEmptyParts));
}
