#pragma once

#include "KorUtils/KorUtilsError.h"

#include <QHashFunctions>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The shared form of BrivelAPI's text enumerations: a closed set of cases, each stored and sent as
// its raw text. Derived declares `enum Value` with its cases numbered from 0 in declaration order
// and rawValues() with their texts in that same order.
template <typename Derived>
class RawTextEnum {
public:
    QString rawValue() const { return Derived::rawValues().at(m_index); }

    // The case whose raw text is exactly this one (case-sensitive); none for any other text.
    static std::optional<Derived> fromRawValue(const QString& raw)
    {
        const qsizetype index = Derived::rawValues().indexOf(raw);
        if (index < 0)
            return std::nullopt;
        return Derived(static_cast<typename Derived::Value>(index));
    }

    static QList<Derived> allCases()
    {
        QList<Derived> cases;
        for (qsizetype index = 0; index < Derived::rawValues().size(); ++index)
            cases.append(Derived(static_cast<typename Derived::Value>(index)));
        return cases;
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

    friend bool operator==(const Derived& left, const Derived& right) { return left.m_index == right.m_index; }
    friend size_t qHash(const Derived& value, size_t seed = 0) { return qHash(value.rawValue(), seed); }

protected:
    constexpr explicit RawTextEnum(int index) : m_index(index) {}
    constexpr int index() const { return m_index; }

private:
    int m_index;
};
