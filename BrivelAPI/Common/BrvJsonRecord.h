#pragma once

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>

#include <optional>
#include <tuple>
#include <type_traits>

// How a date field is written on the wire.
enum class BrvDateRule {
    wholeSecondsUtc,   // "yyyy-MM-ddTHH:mm:ssZ": the dates the service writes; anything else fails
    millisecondsUtc,   // "yyyy-MM-ddTHH:mm:ss.zzzZ": the times the client writes itself
};

// One row of a record's table: its JSON key, the member it fills and, for a date, its rule. The
// member's type says the rest: a std::optional member is optional (a missing key or null reads as
// absent, and absent writes no key, never null); any other is required (a missing key, null or a
// value of another JSON type fails the whole record).
template <typename Record, typename Member>
struct BrvJsonField {
    BrvJsonField(const char* key, Member Record::*member, BrvDateRule dateRule = BrvDateRule::wholeSecondsUtc)
        : key(key), member(member), dateRule(dateRule)
    {
    }
    const char* key;
    Member Record::*member;
    BrvDateRule dateRule;
};

// The one coder of wire records declared as a table of their fields. A record declares its table
// and hands its JSON forms to the coder:
//
//     struct BrvLinkLimitResponse {
//         float allowanceInKb = 0;
//         float usedMagicLinkDataInKb = 0;
//
//         static auto jsonFields()
//         {
//             using R = BrvLinkLimitResponse;
//             return std::tuple{BrvJsonField("allowanceInKb", &R::allowanceInKb),
//                               BrvJsonField("usedMagicLinkDataInKb", &R::usedMagicLinkDataInKb)};
//         }
//         static BrvLinkLimitResponse fromJson(const QJsonObject& json) { return BrvJsonRecord::decode<BrvLinkLimitResponse>(json); }
//         QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
//     };
//
// Keys are matched as written, capitals included; keys the table does not name are ignored; nothing
// is defaulted. Members are texts, numbers, booleans, dates, lists, enumerations and records with a
// JSON form of their own (JsonCoding), each maybe optional.
namespace BrvJsonRecord {

// The date of a text in the rule's form; throws JsonDecodingError "Cannot decode date string <text>".
QDateTime decodeDate(const QJsonValue& json, BrvDateRule rule);
QJsonValue encodeDate(const QDateTime& date, BrvDateRule rule);

namespace Internal {

template <typename T>
struct Optional : std::false_type {};
template <typename T>
struct Optional<std::optional<T>> : std::true_type {
    using Value = T;
};

template <typename T>
T decodeValue(const QJsonValue& json, BrvDateRule rule)
{
    if constexpr (std::is_same_v<T, QDateTime>)
        return decodeDate(json, rule);
    else
        return JsonCoding::decode<T>(json);
}

template <typename T>
QJsonValue encodeValue(const T& value, BrvDateRule rule)
{
    if constexpr (std::is_same_v<T, QDateTime>)
        return encodeDate(value, rule);
    else
        return JsonCoding::encode(value);
}

template <typename Record, typename Member>
void decodeField(Record& record, const QJsonObject& json, const BrvJsonField<Record, Member>& field)
{
    const QJsonValue value = json.value(QLatin1String(field.key));
    if constexpr (Optional<Member>::value) {
        if (value.isNull() || value.isUndefined())
            record.*field.member = std::nullopt;
        else
            record.*field.member = decodeValue<typename Optional<Member>::Value>(value, field.dateRule);
    } else {
        record.*field.member = decodeValue<Member>(value, field.dateRule);
    }
}

template <typename Record, typename Member>
void encodeField(const Record& record, QJsonObject& json, const BrvJsonField<Record, Member>& field)
{
    const Member& value = record.*field.member;
    if constexpr (Optional<Member>::value) {
        if (value)
            json.insert(QLatin1String(field.key), encodeValue(*value, field.dateRule));
    } else {
        json.insert(QLatin1String(field.key), encodeValue(value, field.dateRule));
    }
}

} // namespace Internal

// The record read from its JSON object by its table; throws JsonDecodingError.
template <typename Record>
Record decode(const QJsonObject& json)
{
    Record record;
    std::apply([&](const auto&... field) { (Internal::decodeField(record, json, field), ...); }, Record::jsonFields());
    return record;
}

// The record's JSON object by its table.
template <typename Record>
QJsonObject encode(const Record& record)
{
    QJsonObject json;
    std::apply([&](const auto&... field) { (Internal::encodeField(record, json, field), ...); }, Record::jsonFields());
    return json;
}

} // namespace BrvJsonRecord
