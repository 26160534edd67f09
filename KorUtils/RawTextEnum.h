#pragma once

#include "KorUtils/KorUtilsError.h"
#include "KorUtils/MetaEnumCases.h"

#include <QHash>
#include <QHashFunctions>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The shared form of the enumerations whose raw value is a text: a closed set of cases, each stored
// and sent as its raw text. Derived is a Q_GADGET that declares `enum Value` with Q_ENUM(Value), from
// which its cases are read, and gives each case its text in rawText(Value), a switch without default
// so that a case with no text is a warning.
template <typename Derived>
class RawTextEnum {
public:
    // Every case, in declaration order.
    static const QList<Derived>& allCases() { return metaEnumCases<Derived, typename Derived::Value>(); }

    QString rawValue() const
    {
        return QString::fromLatin1(Derived::rawText(static_cast<typename Derived::Value>(m_index)));
    }

    // The case whose raw text is exactly this one (case-sensitive); none for any other text.
    static std::optional<Derived> fromRawValue(const QString& raw)
    {
        static const QHash<QString, Derived> byRawValue = [] {
            QHash<QString, Derived> cases;
            for (const Derived& candidate : Derived::allCases())
                cases.insert(candidate.rawValue(), candidate);
            return cases;
        }();
        const auto found = byRawValue.constFind(raw);
        if (found == byRawValue.constEnd())
            return std::nullopt;
        return *found;
    }

    QJsonValue toJson() const { return rawValue(); }

    // Throws JsonDecodingError for anything but a text that is a case's raw text.
    static Derived fromJson(const QJsonValue& json)
    {
        if (!json.isString())
            throw JsonDecodingError(QStringLiteral("Expected to decode String."));
        if (std::optional<Derived> found = fromRawValue(json.toString()))
            return *found;
        throw JsonDecodingError(QStringLiteral("Cannot initialize from invalid String value %1").arg(json.toString()));
    }

    friend constexpr bool operator==(const Derived& left, const Derived& right)
    {
        return left.m_index == right.m_index;
    }
    friend size_t qHash(const Derived& value, size_t seed = 0) { return qHash(value.rawValue(), seed); }

protected:
    constexpr explicit RawTextEnum(int index) : m_index(index) {}
    constexpr int index() const { return m_index; }

private:
    int m_index;
};
