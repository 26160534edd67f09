/*
 * Turns a JSON object into URL query text and appends it to a URL. query sorts the top-level keys
 * and hands each to queryAddPairs, which recurses through objects and arrays, growing the key with
 * brackets, and writes one escaped pair per scalar. encode skips empty parameters and invalid
 * URLs, and appendingQuery joins the result onto the URL's existing query.
 */
#include "BrivelAPI/Common/BrvURLEncoding.h"

#include <QJsonArray>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// An empty object or array adds no pair, so its key vanishes. For example, {"a":{"b":[2,true]}}
// yields a%5Bb%5D%5B%5D=2 and a%5Bb%5D%5B%5D=1.
void queryAddPairs(QStringList& pairs, const QString& key, const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        for (auto entry = object.constBegin(); entry != object.constEnd(); ++entry)
            queryAddPairs(pairs, key + QLatin1Char('[') + entry.key() + QLatin1Char(']'), entry.value());
        return;
    }
    case QJsonValue::Array:
        for (const QJsonValue& element : value.toArray())
            queryAddPairs(pairs, key + QStringLiteral("[]"), element);
        return;
    case QJsonValue::Bool:
        pairs << BrvURLEncoding::escape(key) + QLatin1Char('=') + (value.toBool() ? QLatin1Char('1') : QLatin1Char('0'));
        return;
    case QJsonValue::Double:
        pairs << BrvURLEncoding::escape(key) + QLatin1Char('=') + BrvURLEncoding::escape(BrvURLEncoding::numberText(value));
        return;
    case QJsonValue::String:
        pairs << BrvURLEncoding::escape(key) + QLatin1Char('=') + BrvURLEncoding::escape(value.toString());
        return;
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        // Null is written as the literal word null, the same text that the string "null" produces.
        pairs << BrvURLEncoding::escape(key) + QStringLiteral("=null");
        return;
    }
}

} // namespace

QUrl BrvURLEncoding::encode(const QUrl& url, const QJsonObject& parameters)
{
    if (parameters.isEmpty() || !url.isValid())
        return url;
    return appendingQuery(url, query(parameters));
}

QString BrvURLEncoding::query(const QJsonObject& parameters)
{
    QStringList keys = parameters.keys();
    std::sort(keys.begin(), keys.end());
    QStringList pairs;
    for (const QString& key : keys)
        queryAddPairs(pairs, key, parameters.value(key));
    return pairs.join(QLatin1Char('&'));
}

QString BrvURLEncoding::escape(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("/?")));
}

QString BrvURLEncoding::numberText(const QJsonValue& number)
{
    const double value = number.toDouble();
    // Whole numbers within qint64 range print without a fraction, so 1000.0 gives 1000, while 0.5
    // and 1e20 fall through to the shortest form.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.2e18)
        return QString::number(number.toInteger(static_cast<qint64>(value)));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QUrl BrvURLEncoding::appendingQuery(const QUrl& url, const QString& query)
{
    QUrl appended = url;
    // An existing query is kept in its encoded form and joined with one &, so ?a=1 plus b=2 gives
    // ?a=1&b=2.
    appended.setQuery(url.hasQuery() ? url.query(QUrl::FullyEncoded) + QLatin1Char('&') + query : query,
                      QUrl::StrictMode);
    return appended;
}
