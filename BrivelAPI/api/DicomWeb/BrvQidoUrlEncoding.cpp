/*
 * Turns a JSON object of request parameters into form-encoded text and places it in an HTTP
 * request's URL query or its body. encode picks the destination from the configured Destination
 * and the request's method, then calls query. query sorts the top-level keys and joins the pairs
 * that queryComponents returns. queryComponents recurses through objects and arrays to build
 * composite keys, and escapes only at the leaves.
 */
#include "BrivelAPI/api/DicomWeb/BrvQidoUrlEncoding.h"

#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/Common/BrvURLEncoding.h"

#include <QJsonArray>
#include <QStringList>

#include <algorithm>

namespace {

bool isValidUnicode(const QString& text)
{
    // A high surrogate followed by a low one is a valid pair, so both units are passed over; any
    // other surrogate makes the text invalid. An empty text is valid.
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar unit = text.at(index);
        if (unit.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate())
            ++index;
        else if (unit.isSurrogate())
            return false;
    }
    return true;
}

// Keys ordered by their Unicode scalar values (UTF-16 order differs above the surrogates).
bool scalarLess(const QString& left, const QString& right)
{
    // Example: U+FFFF against U+10000. In UTF-16 the second starts with 0xD800 and would sort
    // first, but as scalars 0xFFFF < 0x10000, so U+FFFF comes first.
    const QList<uint> leftScalars = left.toUcs4();
    const QList<uint> rightScalars = right.toUcs4();
    return std::lexicographical_compare(leftScalars.begin(), leftScalars.end(), rightScalars.begin(), rightScalars.end());
}

bool bodyForMethod(BrvHttpMethod method)
{
    return method != BrvHttpMethod::get && method != BrvHttpMethod::head && method != BrvHttpMethod::deleteMethod;
}

} // namespace

BrvHttpRequest BrvQidoUrlEncoding::encode(BrvHttpRequest request, const std::optional<QJsonObject>& parameters) const
{
    if (!parameters)
        return request;
    const bool toBody = m_destination == Destination::httpBody
                     || (m_destination == Destination::methodDependent && bodyForMethod(request.method));
    if (toBody) {
        if (!request.header(QStringLiteral("Content-Type")))
            request.headers.insert(QStringLiteral("Content-Type"),
                                   QStringLiteral("application/x-www-form-urlencoded; charset=utf-8"));
        // An empty parameter object still replaces the body, here with empty text.
        request.body = query(*parameters).toUtf8();
        return request;
    }
    if (request.url.isEmpty())
        throw BrvHttpClientError(BrvHttpClientError::Kind::invalidRequest, std::nullopt,
                                 BrvHttpClientError::TransportFailure::none, QStringLiteral("The request has no URL."));
    // Unlike an empty URL, an invalid URL or an empty parameter object returns the request
    // untouched.
    if (!request.url.isValid() || parameters->isEmpty())
        return request;
    request.url = BrvURLEncoding::appendingQuery(request.url, query(*parameters));
    return request;
}

QString BrvQidoUrlEncoding::query(const QJsonObject& parameters) const
{
    QStringList keys = parameters.keys();
    // Sorting makes the text independent of the object's iteration order: {"b":"2","a":["x","y"]}
    // with noBrackets gives a=x&a=y&b=2.
    std::sort(keys.begin(), keys.end(), scalarLess);
    QStringList pairs;
    for (const QString& key : keys) {
        for (const auto& [escapedKey, escapedValue] : queryComponents(key, parameters.value(key)))
            pairs << escapedKey + QLatin1Char('=') + escapedValue;
    }
    return pairs.join(QLatin1Char('&'));
}

QList<QPair<QString, QString>> BrvQidoUrlEncoding::queryComponents(const QString& key, const QJsonValue& value) const
{
    QList<QPair<QString, QString>> pairs;
    switch (value.type()) {
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        // An empty object or array adds no pairs, so its key vanishes from the query.
        for (auto entry = object.constBegin(); entry != object.constEnd(); ++entry)
            pairs += queryComponents(key + QLatin1Char('[') + entry.key() + QLatin1Char(']'), entry.value());
        break;
    }
    case QJsonValue::Array: {
        const QJsonArray elements = value.toArray();
        for (qsizetype index = 0; index < elements.size(); ++index) {
            QString elementKey = key;
            if (m_arrayEncoding == ArrayEncoding::brackets)
                elementKey += QStringLiteral("[]");
            else if (m_arrayEncoding == ArrayEncoding::indexInBrackets)
                elementKey += QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
            pairs += queryComponents(elementKey, elements.at(index));
        }
        break;
    }
    case QJsonValue::Bool: {
        const bool flag = value.toBool();
        const QString text = m_boolEncoding == BoolEncoding::literal ? (flag ? QStringLiteral("true") : QStringLiteral("false"))
                                                                     : (flag ? QStringLiteral("1") : QStringLiteral("0"));
        pairs.append({escape(key), escape(text)});
        break;
    }
    case QJsonValue::Double:
        pairs.append({escape(key), escape(BrvURLEncoding::numberText(value))});
        break;
    case QJsonValue::String:
        pairs.append({escape(key), escape(value.toString())});
        break;
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        // A null is kept as the unescaped word null rather than dropped.
        pairs.append({escape(key), QStringLiteral("null")});
        break;
    }
    return pairs;
}

QString BrvQidoUrlEncoding::escape(const QString& text)
{
    return isValidUnicode(text) ? BrvURLEncoding::escape(text) : text;
}
