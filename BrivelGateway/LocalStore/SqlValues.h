/*
 * Bridges optional Qt values and SQLite columns: an absent optional binds NULL, and a NULL column
 * reads back as nullopt. Dates travel as fractional seconds since 1970, so their milliseconds
 * survive the round trip.
 */
#pragma once

#include <QDateTime>
#include <QString>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <optional>

// Binding and reading optional values of the local database; dates are seconds since 1970.
namespace SqlValues {

inline void bind(SQLite::Statement& statement, int index, const std::optional<QString>& value)
{
    if (value)
        statement.bind(index, value->toStdString());
    else
        statement.bind(index);
}

inline void bind(SQLite::Statement& statement, int index, const std::optional<QDateTime>& value)
{
    // An invalid date is stored as NULL, like an absent one, so it reads back as nullopt rather
    // than as an invalid QDateTime.
    if (value && value->isValid())
        statement.bind(index, static_cast<double>(value->toMSecsSinceEpoch()) / 1000.0);
    else
        statement.bind(index);
}

inline void bind(SQLite::Statement& statement, int index, const std::optional<double>& value)
{
    if (value)
        statement.bind(index, *value);
    else
        statement.bind(index);
}

inline void bind(SQLite::Statement& statement, int index, const std::optional<qint64>& value)
{
    if (value)
        statement.bind(index, static_cast<int64_t>(*value));
    else
        statement.bind(index);
}

inline std::optional<qint64> integer(const SQLite::Column& column)
{
    if (column.isNull())
        return std::nullopt;
    return column.getInt64();
}

inline std::optional<QString> text(const SQLite::Column& column)
{
    if (column.isNull())
        return std::nullopt;
    return QString::fromStdString(column.getString());
}

inline std::optional<QDateTime> date(const SQLite::Column& column)
{
    if (column.isNull())
        return std::nullopt;
    // Rounding rather than truncating undoes the division in bind: a product a hair below 1234
    // still gives 1234 ms. Dates read back are in UTC.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(column.getDouble() * 1000.0)), Qt::UTC);
}

inline double seconds(const QDateTime& date)
{
    // The same seconds bind writes, for a date that is always present.
    return static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0;
}

} // namespace SqlValues
