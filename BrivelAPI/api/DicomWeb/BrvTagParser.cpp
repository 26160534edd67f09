/*
 * Reads the first value of a DICOM JSON attribute as text or as an integer. firstValue turns every
 * missing or mistyped level into undefined, so both readers check only the final JSON type.
 */
#include "BrivelAPI/api/DicomWeb/BrvTagParser.h"

#include "KorUtils/Formatting/PersonNameText.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>

namespace {

// The first element of the attribute's "Value" list, or undefined when there is none.
QJsonValue firstValue(const QJsonObject& object, BrvDicomTag tag)
{
    const QJsonValue attribute = object.value(tag.rawValue());
    if (!attribute.isObject())
        return QJsonValue(QJsonValue::Undefined);
    const QJsonValue values = attribute.toObject().value(QStringLiteral("Value"));
    if (!values.isArray() || values.toArray().isEmpty())
        return QJsonValue(QJsonValue::Undefined);
    return values.toArray().first();
}

} // namespace

QString BrvTagParser::getStringTag(const QJsonObject& object, BrvDicomTag tag)
{
    const QJsonValue value = firstValue(object, tag);
    if (value.isString())
        return value.toString();
    if (value.isObject()) {
        const QJsonValue alphabetic = value.toObject().value(QStringLiteral("Alphabetic"));
        // A person name arrives as an object; only its Alphabetic member is shown, formatted by
        // PersonNameText, and a non-text one gives empty text.
        return alphabetic.isString() ? PersonNameText::display(alphabetic.toString()) : QString();
    }
    return {};
}

std::optional<qint64> BrvTagParser::getIntTag(const QJsonObject& object, BrvDicomTag tag)
{
    const QJsonValue value = firstValue(object, tag);
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Beyond 2^63 a double no longer names one qint64.
    if (!std::isfinite(number) || number != std::trunc(number) || std::fabs(number) >= 9.223372036854775808e18)
        return std::nullopt;
    // The double is already known to be a whole number in range, so the cast passed as the default
    // matches what toInteger returns.
    return value.toInteger(static_cast<qint64>(number));
}
