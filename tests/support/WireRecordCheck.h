#pragma once

#include "KorUtils/KorUtilsError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <string>

// Checks a wire record against a sample that carries every key, for tables of records:
//     {"BrvCaseCategory", wireRoundTrip<BrvCaseCategory>, R"({"id": 1, "name": "Neuro"})", {"id", "name"}},
// Every key of the sample is read and written back unchanged; the sample's other keys are optional
// (missing or null reads as absent, and absent writes no key); a required key that is missing or
// null, any key holding a value of another JSON type, fails; unknown keys and keys in another letter
// case are not read.
struct WireRecordCase {
    const char* name;
    std::function<QJsonObject(const QJsonObject&)> roundTrip;   // decodes, then encodes; throws on failure
    QByteArray sample;
    QStringList required;
};

// The record read from the JSON and written back.
template <typename Record>
QJsonObject wireRoundTrip(const QJsonObject& json)
{
    return Record::fromJson(json).toJson();
}

inline QJsonObject jsonObject(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json.constData();
    return document.object();
}

// A value of another JSON type than the one given.
inline QJsonValue otherJsonType(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return 5;
    case QJsonValue::Double:
        return QStringLiteral("5");
    case QJsonValue::Bool:
        return QStringLiteral("true");
    case QJsonValue::Array:
        return QJsonObject();
    case QJsonValue::Object:
        return QJsonArray();
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return 5;
}

// The object as compact JSON text, for readable failures.
inline std::string jsonText(const QJsonObject& json)
{
    return QJsonDocument(json).toJson(QJsonDocument::Compact).toStdString();
}

inline void checkWireRecord(const WireRecordCase& record)
{
    SCOPED_TRACE(record.name);
    const QJsonObject sample = jsonObject(record.sample);
    for (const QString& key : record.required)
        ASSERT_TRUE(sample.contains(key)) << key.toStdString();

    EXPECT_EQ(jsonText(record.roundTrip(sample)), jsonText(sample));

    QJsonObject withUnknown = sample;
    withUnknown.insert(QStringLiteral("unknownKey"), 1);
    EXPECT_EQ(jsonText(record.roundTrip(withUnknown)), jsonText(sample));

    QJsonObject onlyRequired;
    QJsonObject optionalsNull;
    for (const QString& key : record.required)
        onlyRequired.insert(key, sample.value(key));
    for (auto entry = sample.constBegin(); entry != sample.constEnd(); ++entry)
        optionalsNull.insert(entry.key(), record.required.contains(entry.key()) ? entry.value() : QJsonValue());
    EXPECT_EQ(jsonText(record.roundTrip(onlyRequired)), jsonText(onlyRequired));
    EXPECT_EQ(jsonText(record.roundTrip(optionalsNull)), jsonText(onlyRequired));

    for (const QString& key : sample.keys()) {
        SCOPED_TRACE(key.toStdString());
        QJsonObject mistyped = sample;
        mistyped.insert(key, otherJsonType(sample.value(key)));
        EXPECT_THROW(record.roundTrip(mistyped), JsonDecodingError);

        QJsonObject recased = sample;
        recased.remove(key);
        recased.insert(key.left(1).toUpper() + key.mid(1), sample.value(key));
        if (record.required.contains(key)) {
            QJsonObject missing = sample;
            missing.remove(key);
            EXPECT_THROW(record.roundTrip(missing), JsonDecodingError);
            QJsonObject null = sample;
            null.insert(key, QJsonValue());
            EXPECT_THROW(record.roundTrip(null), JsonDecodingError);
            if (key.at(0).isLower()) {
                EXPECT_THROW(record.roundTrip(recased), JsonDecodingError);
            }
        } else if (key.at(0).isLower()) {
            QJsonObject missing = sample;
            missing.remove(key);
            EXPECT_EQ(jsonText(record.roundTrip(recased)), jsonText(missing));
        }
    }
}
