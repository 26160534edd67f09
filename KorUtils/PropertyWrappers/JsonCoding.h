#pragma once

#include "KorUtils/KorUtilsError.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>

// JSON forms of stored values: numbers, texts and booleans bare, data as base64 text, dates as
// seconds since 2001-01-01T00:00:00Z, optionals as null when empty, lists as arrays, and records
// through their own toJson()/fromJson().
template <typename T, typename = void>
struct JsonCoder;

namespace JsonCoding {

inline constexpr qint64 referenceDateUnixSeconds = 978307200;   // 2001-01-01T00:00:00Z

template <typename T>
QJsonValue encode(const T& value)
{
    return JsonCoder<T>::encode(value);
}

template <typename T>
T decode(const QJsonValue& json)
{
    return JsonCoder<T>::decode(json);
}

// The bytes of one JSON value, bare scalars included (2, true, null, "text").
QByteArray toFragment(const QJsonValue& value);
// Parses exactly one JSON value, bare scalars included; throws JsonDecodingError otherwise.
QJsonValue fromFragment(const QByteArray& bytes);

// The JSON number as a 64-bit integer when it is one exactly; none for a fraction, a number past the
// 64-bit range (1e19, 9223372036854775808, 1e300) or a value that is no number.
inline std::optional<qint64> exactInteger(const QJsonValue& json)
{
    // toInteger() falls back to its default for a number no qint64 holds exactly: two defaults tell.
    const qint64 integer = json.toInteger(std::numeric_limits<qint64>::min());
    if (!json.isDouble() || integer != json.toInteger(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return integer;
}

// Wire records leave an absent optional out of their JSON object instead of writing null.
template <typename T>
void insertIfPresent(QJsonObject& json, const QString& key, const std::optional<T>& value)
{
    if (value)
        json.insert(key, encode(*value));
}

} // namespace JsonCoding

template <>
struct JsonCoder<bool> {
    static QJsonValue encode(bool value) { return value; }
    static bool decode(const QJsonValue& json)
    {
        if (!json.isBool())
            throw JsonDecodingError(QStringLiteral("Expected to decode Bool."));
        return json.toBool();
    }
};

template <typename T>
struct JsonCoder<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static QJsonValue encode(T value) { return static_cast<qint64>(value); }
    static T decode(const QJsonValue& json)
    {
        const double number = json.toDouble();
        if (!json.isDouble() || number != std::trunc(number))
            throw JsonDecodingError(QStringLiteral("Expected to decode an integer."));
        const std::optional<qint64> integer = JsonCoding::exactInteger(json);
        if (!integer || *integer < static_cast<qint64>(std::numeric_limits<T>::min())
            || (*integer > 0 && static_cast<quint64>(*integer) > static_cast<quint64>(std::numeric_limits<T>::max())))
            throw JsonDecodingError(QStringLiteral("Number does not fit the integer type."));
        return static_cast<T>(*integer);
    }
};

template <>
struct JsonCoder<double> {
    static QJsonValue encode(double value)
    {
        if (!std::isfinite(value))
            throw JsonEncodingError(QStringLiteral("Unable to encode a non-finite number."));
        return value;
    }
    static double decode(const QJsonValue& json)
    {
        if (!json.isDouble())
            throw JsonDecodingError(QStringLiteral("Expected to decode Double."));
        return json.toDouble();
    }
};

// A 32-bit float: any JSON number, read as the nearest float; written as the shortest decimal that
// reads back as the same float (0.1f gives 0.1, not 0.10000000149011612).
template <>
struct JsonCoder<float> {
    static QJsonValue encode(float value);
    static float decode(const QJsonValue& json);
};

template <>
struct JsonCoder<QString> {
    static QJsonValue encode(const QString& value) { return value; }
    static QString decode(const QJsonValue& json)
    {
        if (!json.isString())
            throw JsonDecodingError(QStringLiteral("Expected to decode String."));
        return json.toString();
    }
};

template <>
struct JsonCoder<QByteArray> {
    static QJsonValue encode(const QByteArray& value) { return QString::fromLatin1(value.toBase64()); }
    static QByteArray decode(const QJsonValue& json)
    {
        const auto decoded = QByteArray::fromBase64Encoding(JsonCoder<QString>::decode(json).toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw JsonDecodingError(QStringLiteral("Encountered Data is not valid Base64."));
        return *decoded;
    }
};

template <>
struct JsonCoder<QDateTime> {
    static QJsonValue encode(const QDateTime& value)
    {
        return value.toMSecsSinceEpoch() / 1000.0 - JsonCoding::referenceDateUnixSeconds;
    }
    static QDateTime decode(const QJsonValue& json)
    {
        const double milliseconds = (JsonCoder<double>::decode(json) + JsonCoding::referenceDateUnixSeconds) * 1000.0;
        // 2^63 is the first double past a 64-bit count of milliseconds.
        if (!(std::fabs(milliseconds) < 9223372036854775808.0))
            throw JsonDecodingError(QStringLiteral("Number does not fit a date."));
        return QDateTime::fromMSecsSinceEpoch(std::llround(milliseconds), Qt::UTC);
    }
};

template <typename T>
struct JsonCoder<std::optional<T>> {
    static QJsonValue encode(const std::optional<T>& value)
    {
        return value ? JsonCoder<T>::encode(*value) : QJsonValue(QJsonValue::Null);
    }
    static std::optional<T> decode(const QJsonValue& json)
    {
        if (json.isNull() || json.isUndefined())
            return std::nullopt;
        return JsonCoder<T>::decode(json);
    }
};

template <typename T>
struct JsonCoder<QList<T>> {
    static QJsonValue encode(const QList<T>& values)
    {
        QJsonArray array;
        for (const T& value : values)
            array.append(JsonCoder<T>::encode(value));
        return array;
    }
    static QList<T> decode(const QJsonValue& json)
    {
        if (!json.isArray())
            throw JsonDecodingError(QStringLiteral("Expected to decode Array."));
        QList<T> values;
        for (const QJsonValue& element : json.toArray())
            values.append(JsonCoder<T>::decode(element));
        return values;
    }
};

// Records and enumerations that carry their own JSON form.
template <typename T>
struct JsonCoder<T, std::enable_if_t<requires(const T& value, const QJsonValue& json) {
                         { value.toJson() };
                         { T::fromJson(json) } -> std::same_as<T>;
                     }>> {
    static QJsonValue encode(const T& value) { return QJsonValue(value.toJson()); }
    static T decode(const QJsonValue& json) { return T::fromJson(json); }
};

template <typename T>
struct JsonCoder<T, std::enable_if_t<requires(const T& value, const QJsonObject& json) {
                         { value.toJson() } -> std::same_as<QJsonObject>;
                         { T::fromJson(json) } -> std::same_as<T>;
                     } && !requires(const QJsonValue& json) { T::fromJson(json); }>> {
    static QJsonValue encode(const T& value) { return value.toJson(); }
    static T decode(const QJsonValue& json)
    {
        if (!json.isObject())
            throw JsonDecodingError(QStringLiteral("Expected to decode Dictionary."));
        return T::fromJson(json.toObject());
    }
};
