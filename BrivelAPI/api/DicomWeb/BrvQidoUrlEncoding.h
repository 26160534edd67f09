#pragma once

#include "BrivelAPI/Common/BrvHttpRequest.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// Request parameters as QIDO-RS servers read them: keys in ascending order, a list as its key
// repeated once per element, booleans as words, and everything but letters, digits and "-._~/?"
// percent-encoded (UTF-8, upper-case hexadecimal).
class BrvQidoUrlEncoding {
public:
    enum class Destination {
        methodDependent,   // the URL query for GET, HEAD and DELETE, else the body
        queryString,
        httpBody,
    };
    enum class ArrayEncoding {
        brackets,          // key[]
        noBrackets,        // key
        indexInBrackets,   // key[0], key[1], ...
    };
    enum class BoolEncoding {
        numeric,   // 1 and 0
        literal,   // true and false
    };

    explicit BrvQidoUrlEncoding(Destination destination = Destination::queryString,
                                ArrayEncoding arrayEncoding = ArrayEncoding::noBrackets,
                                BoolEncoding boolEncoding = BoolEncoding::literal)
        : m_destination(destination), m_arrayEncoding(arrayEncoding), m_boolEncoding(boolEncoding)
    {
    }

    Destination destination() const { return m_destination; }
    ArrayEncoding arrayEncoding() const { return m_arrayEncoding; }
    BoolEncoding boolEncoding() const { return m_boolEncoding; }

    // The request with the parameters placed: after the URL's existing query, or as a form body (with
    // "Content-Type: application/x-www-form-urlencoded; charset=utf-8" unless one is set). No
    // parameters leave it unchanged. Throws BrvHttpClientError invalidRequest when they belong in a
    // URL and the request has none.
    BrvHttpRequest encode(BrvHttpRequest request, const std::optional<QJsonObject>& parameters) const;

    // The query text of all parameters: their pairs by ascending key, "key=value" joined by "&".
    QString query(const QJsonObject& parameters) const;
    // The escaped pairs of one parameter, in order.
    QList<QPair<QString, QString>> queryComponents(const QString& key, const QJsonValue& value) const;
    // A text that is not valid Unicode comes back unchanged.
    static QString escape(const QString& text);

    bool operator==(const BrvQidoUrlEncoding&) const = default;

private:
    Destination m_destination;
    ArrayEncoding m_arrayEncoding;
    BoolEncoding m_boolEncoding;
};
