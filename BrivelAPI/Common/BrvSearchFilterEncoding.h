#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>

// The query form the list endpoints expect for a search filter: keys in ascending order; the
// "Sorting" object flattened as Sorting.<field>=<value>; a nested object flattened into one value
// with "%3D" and "%26"; an array repeating its key without brackets; booleans as true and false.
// Only the URL changes: no body, no Content-Type, whatever the method.
class BrvSearchFilterEncoding {
public:
    // The URL with the parameters' pairs after any query it already has; unchanged for no or empty
    // parameters, and for a URL that is not valid (which the session then refuses to send).
    static QUrl encode(const QUrl& url, const std::optional<QJsonObject>& parameters);
    static QString query(const QJsonObject& parameters);
};
