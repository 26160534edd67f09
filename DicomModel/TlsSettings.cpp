/*
 * Converts TLS settings to and from two stored forms that use different keys. The dictionary form
 * is lenient and falls back to defaults; the JSON form requires every key and throws on any bad
 * value.
 */
#include "DicomModel/TlsSettings.h"

#include "DicomModel/DictionaryValues.h"
#include "DicomModel/JsonFields.h"

TlsSettings TlsSettings::fromDictionary(const QVariantMap& dictionary)
{
    using namespace DictionaryValues;
    TlsSettings settings;
    // A missing or non-bool value leaves TLS disabled.
    settings.isEnabled = boolean(dictionary, QStringLiteral("TLSEnabled")).value_or(false);
    // A stored number outside 0 to 5, e.g. 7, falls back to profile1, the same as the field's
    // default; a missing value leaves that default in place.
    if (const std::optional<qint64> raw = integer(dictionary, QStringLiteral("TLSSecurityProfile")))
        settings.securityProfile = TLSSecurityProfile::fromRawValue(*raw).value_or(TLSSecurityProfile::profile1);
    settings.verifyPeerCertificate = boolean(dictionary, QStringLiteral("TLSVerifyPeerCertificate")).value_or(false);
    settings.authenticateWithCertificate =
        boolean(dictionary, QStringLiteral("TLSAuthenticateWithCertificate")).value_or(false);
    return settings;
}

// All four keys are written, so reading this map back with fromDictionary gives settings equal to
// these.
QVariantMap TlsSettings::toDictionary() const
{
    return {
        {QStringLiteral("TLSEnabled"), isEnabled},
        {QStringLiteral("TLSSecurityProfile"), securityProfile.rawValue()},
        {QStringLiteral("TLSVerifyPeerCertificate"), verifyPeerCertificate},
        {QStringLiteral("TLSAuthenticateWithCertificate"), authenticateWithCertificate},
    };
}

// The keys differ from the dictionary's ("isEnabled" against "TLSEnabled"), so a map in one form
// cannot be read as the other.
QJsonObject TlsSettings::toJson() const
{
    return {
        {QStringLiteral("isEnabled"), isEnabled},
        {QStringLiteral("securityProfile"), securityProfile.toJson()},
        {QStringLiteral("verifyPeerCertificate"), verifyPeerCertificate},
        {QStringLiteral("authenticateWithCertificate"), authenticateWithCertificate},
    };
}

// Fields are read in order and the first failure throws, so a JSON object missing both "isEnabled"
// and "securityProfile" reports only "isEnabled".
TlsSettings TlsSettings::fromJson(const QJsonObject& json)
{
    using namespace JsonFields;
    TlsSettings settings;
    settings.isEnabled = boolean(required(json, QStringLiteral("isEnabled")), QStringLiteral("isEnabled"));
    // Unlike the dictionary path, a profile number such as 7 is not replaced by a default: it
    // throws dataCorrupted.
    settings.securityProfile = TLSSecurityProfile::fromJson(required(json, QStringLiteral("securityProfile")));
    settings.verifyPeerCertificate =
        boolean(required(json, QStringLiteral("verifyPeerCertificate")), QStringLiteral("verifyPeerCertificate"));
    settings.authenticateWithCertificate = boolean(required(json, QStringLiteral("authenticateWithCertificate")),
                                                   QStringLiteral("authenticateWithCertificate"));
    return settings;
}
