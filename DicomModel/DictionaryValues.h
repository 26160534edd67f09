/*
 * Reads a key of a QVariantMap as one exact type, giving none for a missing key or any other type
 * without converting it, so the text "5" is no integer and 1 is no boolean.
 */
#pragma once

#include <QVariant>
#include <QVariantMap>

#include <optional>

// Typed reads of the flat dictionary forms: a value of another type counts as absent.
namespace DictionaryValues {

inline std::optional<QString> text(const QVariantMap& dictionary, const QString& key)
{
    const QVariant value = dictionary.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

inline std::optional<qint64> integer(const QVariantMap& dictionary, const QString& key)
{
    const QVariant value = dictionary.value(key);
    // Only these four integer types count; a double such as 5.0 or an unsigned long long gives
    // none.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
        return value.toLongLong();
    default:
        return std::nullopt;
    }
}

inline std::optional<bool> boolean(const QVariantMap& dictionary, const QString& key)
{
    const QVariant value = dictionary.value(key);
    if (value.typeId() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

} // namespace DictionaryValues
