#pragma once

#include "DicomModel/DicomModelErrors.h"

#include <QJsonObject>
#include <QJsonValue>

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

inline std::optional<qint64> optionalInteger(const QJsonObject& json, const QString& key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isDouble() || value.toDouble() != static_cast<double>(value.toInteger()))
        throw DicomModelDecodingError(DicomModelDecodingError::Kind::typeMismatch,
                                      QStringLiteral("Expected to decode Int64 under \"%1\".").arg(key));
    return value.toInteger();
}

inline void insertIfPresent(QJsonObject& json, const QString& key, const std::optional<QString>& value)
{
    if (value)
        json.insert(key, *value);
}

} // namespace JsonFields
