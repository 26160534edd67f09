#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

// The query form of GET parameters: key=value pairs joined by "&", top-level keys in ascending
// order, key[sub]=value for a nested object, key[]=value for each array element, booleans as 1 or 0,
// numbers as decimal text. Keys (brackets included) and values are percent-escaped.
class BrvURLEncoding {
public:
    BrvURLEncoding() = delete;

    // The URL with the parameters' pairs after any query it already has; unchanged for no parameters.
    static QUrl encode(const QUrl& url, const QJsonObject& parameters);
    static QString query(const QJsonObject& parameters);

    // Percent-encodes (UTF-8) everything but letters, digits, "-._~", "/" and "?".
    static QString escape(const QString& text);
    // A number as decimal text: an integer without fraction digits (1000), otherwise the shortest form (0.5).
    static QString numberText(const QJsonValue& number);
    // The URL with query text added after its existing query and one "&".
    static QUrl appendingQuery(const QUrl& url, const QString& query);
};
