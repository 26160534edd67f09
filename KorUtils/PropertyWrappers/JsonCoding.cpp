#include "KorUtils/PropertyWrappers/JsonCoding.h"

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
