#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <charconv>

namespace JsonCoding {

QByteArray toFragment(const QJsonValue& value)
{
    // QJsonDocument holds only arrays and objects: wrap the value, then cut the brackets off.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

QJsonValue fromFragment(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson("[" + bytes + "]", &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        throw JsonDecodingError(QStringLiteral("The given data was not valid JSON."));
    return document.array().first();
}

} // namespace JsonCoding

QJsonValue JsonCoder<float>::encode(float value)
{
    if (!std::isfinite(value))
        throw JsonEncodingError(QStringLiteral("Unable to encode a non-finite number."));
    // to_chars and from_chars ignore the C locale, which Qt sets from the environment.
    char text[64] = {};
    const std::to_chars_result written = std::to_chars(text, text + sizeof(text), value);
    double widened = 0;
    std::from_chars(text, written.ptr, widened);
    return widened;
}

float JsonCoder<float>::decode(const QJsonValue& json)
{
    const float value = static_cast<float>(JsonCoder<double>::decode(json));
    if (!std::isfinite(value))
        throw JsonDecodingError(QStringLiteral("Parsed JSON number does not fit in Float."));
    return value;
}
