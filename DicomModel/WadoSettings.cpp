/*
 * Converts WADO settings to and from a dictionary and a JSON object. Neither form writes the
 * password, though both still read one. The dictionary form falls back to defaults, while the JSON
 * form throws for a bad retrieveSyntax or https.
 */
#include "DicomModel/WadoSettings.h"

#include "DicomModel/DictionaryValues.h"
#include "DicomModel/JsonFields.h"

WadoSettings WadoSettings::fromDictionary(const QVariantMap& dictionary)
{
    using namespace DictionaryValues;
    WadoSettings settings;
    settings.url = text(dictionary, QStringLiteral("url"));
    settings.port = integer(dictionary, QStringLiteral("port"));
    settings.password = text(dictionary, QStringLiteral("password"));
    settings.username = text(dictionary, QStringLiteral("username"));
    if (const std::optional<qint64> raw = integer(dictionary, QStringLiteral("retrieveSyntax")))
        settings.retrieveSyntax = SupportedWadoTransferSyntaxType::fromRawValue(*raw).value_or(settings.retrieveSyntax);
    // A missing or non-bool value means plain HTTP.
    settings.https = boolean(dictionary, QStringLiteral("https")).value_or(false);
    return settings;
}

QVariantMap WadoSettings::toDictionary() const
{
    // The password is left out. An absent url, port or username is written as "" or 0, so its key
    // is always there.
    return {
        {QStringLiteral("url"), url.value_or(QString())},
        {QStringLiteral("port"), port.value_or(0)},
        {QStringLiteral("username"), username.value_or(QString())},
        {QStringLiteral("retrieveSyntax"), retrieveSyntax.rawValue()},
        {QStringLiteral("https"), https},
    };
}

QJsonObject WadoSettings::toJson() const
{
    QJsonObject json;
    // The port is written as a number only when present; a stored port of 0 is still written.
    if (port)
        json.insert(QStringLiteral("port"), *port);
    JsonFields::insertIfPresent(json, QStringLiteral("url"), url);
    JsonFields::insertIfPresent(json, QStringLiteral("username"), username);
    json.insert(QStringLiteral("retrieveSyntax"), retrieveSyntax.toJson());
    json.insert(QStringLiteral("https"), https);
    return json;
}

WadoSettings WadoSettings::fromJson(const QJsonObject& json)
{
    using namespace JsonFields;
    WadoSettings settings;
    // A fractional port such as 80.5 throws typeMismatch, and so does a string like "80".
    settings.port = optionalInteger(json, QStringLiteral("port"));
    settings.url = optionalText(json, QStringLiteral("url"));
    settings.password = optionalText(json, QStringLiteral("password"));
    settings.username = optionalText(json, QStringLiteral("username"));
    // Unlike the dictionary path, a number naming no syntax throws dataCorrupted instead of taking
    // the default.
    settings.retrieveSyntax =
        SupportedWadoTransferSyntaxType::fromJson(required(json, QStringLiteral("retrieveSyntax")));
    settings.https = boolean(required(json, QStringLiteral("https")), QStringLiteral("https"));
    return settings;
}
