#pragma once

#include "DicomModel/DicomModelErrors.h"
#include "DicomModel/JsonFields.h"

#include "KorUtils/MetaEnumCases.h"

#include <QHashFunctions>
#include <QJsonValue>
#include <QList>

#include <cmath>
#include <optional>

// The shared form of DicomModel's integer enumerations: a closed set of cases identified by a
// 64-bit raw value, with an id equal to it and a bare JSON number as stored form. Derived is a
// Q_GADGET that declares `enum Value : qint64` with Q_ENUM(Value), from which its cases are read; the
// raw value of a case never changes, whatever the declaration order.
template <typename Derived>
class RawValueEnum {
public:
    // Every case, in declaration order.
    static const QList<Derived>& allCases() { return metaEnumCases<Derived, typename Derived::Value>(); }

    constexpr qint64 rawValue() const { return m_raw; }
    constexpr qint64 id() const { return m_raw; }

    // The case with this raw value; none for any other number.
    static std::optional<Derived> fromRawValue(qint64 raw)
    {
        for (const Derived& candidate : Derived::allCases()) {
            if (candidate.rawValue() == raw)
                return candidate;
        }
        return std::nullopt;
    }

    QJsonValue toJson() const { return QJsonValue(m_raw); }

    // Throws typeMismatch for anything but an integer, dataCorrupted for a number past the 64-bit
    // range or one that names no case.
    static Derived fromJson(const QJsonValue& json)
    {
        const double number = json.toDouble();
        if (!json.isDouble() || number != std::trunc(number))
            throw DicomModelDecodingError(DicomModelDecodingError::Kind::typeMismatch,
                                          QStringLiteral("Expected to decode Int64."));
        const std::optional<qint64> raw = JsonFields::exactInteger(json);
        if (!raw)
            throw DicomModelDecodingError(DicomModelDecodingError::Kind::dataCorrupted,
                                          QStringLiteral("Parsed JSON number does not fit in Int64."));
        if (std::optional<Derived> found = fromRawValue(*raw))
            return *found;
        throw DicomModelDecodingError(DicomModelDecodingError::Kind::dataCorrupted,
                                      QStringLiteral("Cannot initialize from invalid Int64 value %1").arg(*raw));
    }

    friend constexpr bool operator==(const Derived& left, const Derived& right)
    {
        return left.rawValue() == right.rawValue();
    }
    friend size_t qHash(const Derived& value, size_t seed = 0) { return qHash(value.rawValue(), seed); }

protected:
    constexpr explicit RawValueEnum(qint64 raw) : m_raw(raw) {}

private:
    qint64 m_raw;
};
