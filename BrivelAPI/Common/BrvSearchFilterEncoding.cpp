/*
 * Turns a JSON object of search filters into a URL query appended to the URL. Top-level keys are
 * sorted, and a nested object collapses into one pair whose value carries escaped = and & signs.
 * An array repeats its key, and the Sorting object becomes Sorting.<field> pairs. Missing or empty
 * parameters, or an invalid URL, leave the URL unchanged.
 */
#include "BrivelAPI/Common/BrvSearchFilterEncoding.h"

#include "BrivelAPI/Common/BrvURLEncoding.h"

#include <QJsonArray>
#include <QStringList>

#include <algorithm>

namespace {

const QString sortingKey = QStringLiteral("Sorting");

struct Pair {
    QString key;
    QString value;
};

QString valueText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return BrvURLEncoding::numberText(value);
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Null:
    case QJsonValue::Undefined:
    case QJsonValue::Array:
    case QJsonValue::Object:
        break;
    }
    // A null value is written as the text null.
    return QStringLiteral("null");
}

void addPairs(QList<Pair>& pairs, const QString& key, const QJsonValue& value)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        QStringList entries;
        for (auto entry = object.constBegin(); entry != object.constEnd(); ++entry) {
            QList<Pair> inner;
            // Each nested entry is encoded by the same rules, then joined with escaped = and &
            // signs. For example, a {b:"x", c:"y"} becomes the single pair a=b%3Dx%26c%3Dy.
            addPairs(inner, entry.key(), entry.value());
            for (const Pair& pair : inner)
                entries << pair.key + QStringLiteral("%3D") + pair.value;
        }
        pairs.append({key, entries.join(QStringLiteral("%26"))});
        return;
    }
    if (value.isArray()) {
        // An array such as tags ["x","y"] adds tags=x and then tags=y, in the array's order.
        for (const QJsonValue& element : value.toArray())
            addPairs(pairs, key, element);
        return;
    }
    pairs.append({BrvURLEncoding::escape(key), BrvURLEncoding::escape(valueText(value))});
}

} // namespace

QUrl BrvSearchFilterEncoding::encode(const QUrl& url, const std::optional<QJsonObject>& parameters)
{
    if (!parameters || parameters->isEmpty() || !url.isValid())
        return url;
    return BrvURLEncoding::appendingQuery(url, query(*parameters));
}

QString BrvSearchFilterEncoding::query(const QJsonObject& parameters)
{
    QStringList keys = parameters.keys();
    // Keys go out in sorted order, so a given object always yields the same query.
    std::sort(keys.begin(), keys.end());
    QList<Pair> pairs;
    for (const QString& key : keys) {
        const QJsonValue value = parameters.value(key);
        if (key != sortingKey) {
            addPairs(pairs, key, value);
            continue;
        }
        // A sort order that is not an object of texts is dropped. Its field names are outside text
        // like any value, so they are escaped too.
        const QJsonObject sorting = value.toObject();
        const QStringList sortKeys = sorting.keys();
        if (!std::all_of(sortKeys.begin(), sortKeys.end(), [&](const QString& name) { return sorting.value(name).isString(); }))
            continue;
        // For example, Sorting {name:"ASC"} becomes the pair Sorting.name=ASC.
        for (auto entry = sorting.constBegin(); entry != sorting.constEnd(); ++entry)
            pairs.append({sortingKey + QLatin1Char('.') + BrvURLEncoding::escape(entry.key()),
                          BrvURLEncoding::escape(entry.value().toString())});
    }
    QStringList written;
    for (const Pair& pair : pairs)
        written << pair.key + QLatin1Char('=') + pair.value;
    // Pairs keep the order built above: top-level keys sorted, and the entries within each key in
    // their own order.
    return written.join(QLatin1Char('&'));
}
