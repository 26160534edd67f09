#pragma once

#include "DicomModel/DicomModelErrors.h"

#include <QJsonObject>
#include <QJsonValue>

#include <limits>
#include <optional>

// Reads of JSON fields for DicomModel's records, failing with the decoding error's kinds.
namespace JsonFields {

inline QJsonValue required(const QJsonObject& json, const QString& key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined())
        throw DicomModelDecodingError(DicomModelDecodingError::Kind::keyNotFound,
                                      QStringLiteral("No value associated with key \"%1\".").arg(key));
    return value;
}

inline bool boolean(const QJsonValue& value, const QString& key)
{
    if (!value.isBool())
        throw DicomModelDecodingError(DicomModelDecodingError::Kind::typeMismatch,
                                      QStringLiteral("Expected to decode Bool under \"%1\".").arg(key));
    return value.toBool();
}

// Absent or null give none.
inline std::optional<QString> optionalText(const QJsonObject& json, const QString& key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw DicomModelDecodingError(DicomModelDecodingError::Kind::typeMismatch,
                                      QStringLiteral("Expected to decode String under \"%1\".").arg(key));
    return value.toString();
}

inline std::optional<bool> optionalBoolean(const QJsonObject& json, const QString& key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return boolean(value, key);
}

// The number as a 64-bit integer when it is one exactly; none for a fraction, a number past the
// 64-bit range or a value that is no number.
inline std::optional<qint64> exactInteger(const QJsonValue& value)
{
    // toInteger() falls back to its default for a number no qint64 holds exactly: two defaults tell.
    const qint64 integer = value.toInteger(std::numeric_limits<qint64>::min());
    if (!value.isDouble() || integer != value.toInteger(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return integer;
}

inline std::optional<qint64> optionalInteger(const QJsonObject& json, const QString& key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const std::optional<qint64> integer = exactInteger(value);
    if (!integer)
        throw DicomModelDecodingError(DicomModelDecodingError::Kind::typeMismatch,
                                      QStringLiteral("Expected to decode Int64 under \"%1\".").arg(key));
    return integer;
}

inline void insertIfPresent(QJsonObject& json, const QString& key, const std::optional<QString>& value)
{
    if (value)
        json.insert(key, *value);
}

} // namespace JsonFields
