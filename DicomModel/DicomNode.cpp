/*
 * Converts a DICOM node between its flat QVariantMap form and its JSON form, and derives the texts
 * it is known by. The flat form is lenient: toDictionary writes fixed flags and defaults, and
 * fromDictionary reads every key through DictionaryValues, so absent or mistyped values fall back
 * to defaults. The JSON form is strict: fromJson throws DicomModelDecodingError on a uuid text
 * that does not parse, or on a wadoSettings or tlsSettings value that is not an object. The id
 * written in both forms is the key under which DicomNodeKeyring keeps the WADO password.
 */
#include "DicomModel/DicomNode.h"

#include "DicomModel/DictionaryValues.h"
#include "DicomModel/JsonFields.h"

// Every other field keeps its default, including a fresh uniqueId; port 104 becomes the text
// "104".
DicomNode DicomNode::withPort(qint64 port)
{
    DicomNode node;
    node.port = QString::number(port);
    return node;
}

QString DicomNode::id() const
{
    // Braces are dropped and the text is upper-cased, so one uuid always gives the same id,
    // whatever case it was parsed from.
    return uniqueId ? uniqueId->toString(QUuid::WithoutBraces).toUpper() : QString();
}

QString DicomNode::tlsCertificatePrefix()
{
    return QStringLiteral("com.brivel.dicom.tls.");
}

QString DicomNode::tlsCertificateID() const
{
    return tlsCertificatePrefix() + address.value_or(QString()) + QLatin1Char('.') + port.value_or(QString())
           + QLatin1Char('.') + aetitle.value_or(QString());
}

std::optional<QVariantMap> DicomNode::toDictionary() const
{
    // Without any of these four the node is not written at all, rather than as a partial form.
    if (!port || !aetitle || !address || !name)
        return std::nullopt;
    // A node without TLS settings is written as TLS off, profile0, no peer check and no client
    // certificate.
    const TlsSettings tls = tlsSettings.value_or(TlsSettings{false, TLSSecurityProfile::profile0, false, false});
    // QR, Send and Activated are true for every node; WADOhttps goes as 1 or 0, a missing WADO
    // port as 0 and a missing URL as "wado".
    QVariantMap dictionary{
        {QStringLiteral("AETitle"), *aetitle},
        {QStringLiteral("Port"), *port},
        {QStringLiteral("Description"), *name},
        {QStringLiteral("Address"), *address},
        {QStringLiteral("isDicomNode"), isDicomNode},
        {QStringLiteral("transferSyntax"), transferSyntax.rawValue()},
        {QStringLiteral("retrieveMode"), retrieveMode.rawValue()},
        {QStringLiteral("QR"), true},
        {QStringLiteral("Send"), true},
        {QStringLiteral("Activated"), true},
        {QStringLiteral("WADOPort"), wadoSettings.port.value_or(0)},
        {QStringLiteral("WADOTransferSyntax"), wadoSettings.retrieveSyntax.rawValue()},
        {QStringLiteral("WADOUrl"), wadoSettings.url.value_or(QStringLiteral("wado"))},
        {QStringLiteral("WADOUsername"), wadoSettings.username.value_or(QString())},
        {QStringLiteral("WADOhttps"), qint64(wadoSettings.https ? 1 : 0)},
        {QStringLiteral("TLSEnabled"), tls.isEnabled},
        {QStringLiteral("TLSSecurityProfile"), tls.securityProfile.rawValue()},
        {QStringLiteral("TLSVerifyPeerCertificate"), tls.verifyPeerCertificate},
        {QStringLiteral("TLSAuthenticateWithCertificate"), tls.authenticateWithCertificate},
    };
    // The id travels with the node: its WADO password is kept in the keyring under it.
    if (uniqueId)
        dictionary.insert(QStringLiteral("uniqueId"), id());
    // Only an explicit false is written, as the text "0"; unset and true leave the key out, which
    // fromDictionary reads back as queryable.
    if (isQueryable == false)
        dictionary.insert(QStringLiteral("isQueryable"), QStringLiteral("0"));
    if (icon)
        dictionary.insert(QStringLiteral("icon"), *icon);
    return dictionary;
}

DicomNode DicomNode::fromDictionary(const QVariantMap& dictionary)
{
    using namespace DictionaryValues;
    DicomNode node;
    // A value that is not text is ignored just like a missing key, since text() gives none for it.
    if (const std::optional<QString> id = text(dictionary, QStringLiteral("uniqueId"))) {
        if (const QUuid uuid = QUuid::fromString(*id); !uuid.isNull())
            node.uniqueId = uuid;   // otherwise a new one, as for forms written without it
    }
    node.address = text(dictionary, QStringLiteral("Address"));
    node.name = text(dictionary, QStringLiteral("Description"));
    node.port = text(dictionary, QStringLiteral("Port"));
    node.aetitle = text(dictionary, QStringLiteral("AETitle"));
    // A missing or non-integer transferSyntax reads as 2; a number with no matching case falls
    // back to explicit little endian.
    const qint64 syntax = integer(dictionary, QStringLiteral("transferSyntax")).value_or(2);
    node.transferSyntax = TransferSyntax::fromRawValue(syntax).value_or(TransferSyntax::EXS_LittleEndianExplicit);
    // Likewise retrieveMode reads as 1 when absent, and a number with no case becomes cget.
    node.retrieveMode = RetrieveModeType::fromRawValue(integer(dictionary, QStringLiteral("retrieveMode")).value_or(1))
                            .value_or(RetrieveModeType::cget);
    // A boolean is taken as it is; forms that marked the node by the key alone count as present.
    node.isDicomNode = boolean(dictionary, QStringLiteral("isDicomNode"))
                           .value_or(dictionary.contains(QStringLiteral("isDicomNode")));
    // Any value other than the text "0", absence included, sets isQueryable to true, never leaving
    // it unset.
    node.isQueryable = text(dictionary, QStringLiteral("isQueryable")) != QStringLiteral("0");
    node.icon = text(dictionary, QStringLiteral("icon"));
    node.tlsSettings = TlsSettings::fromDictionary(dictionary);

    // An absent key keeps WadoSettings' own default syntax; a number with no case becomes
    // explicitLittleEndian.
    if (const std::optional<qint64> raw = integer(dictionary, QStringLiteral("WADOTransferSyntax"))) {
        node.wadoSettings.retrieveSyntax = SupportedWadoTransferSyntaxType::fromRawValue(*raw).value_or(
            SupportedWadoTransferSyntaxType::explicitLittleEndian);
    }
    // Only an integer 1 turns https on; the bool true or the text "1" count as off.
    node.wadoSettings.https = integer(dictionary, QStringLiteral("WADOhttps")) == 1;
    // For the other modes these fields keep WadoSettings' defaults even when the keys are present.
    if (node.retrieveMode == RetrieveModeType::wado) {
        node.wadoSettings.port = integer(dictionary, QStringLiteral("WADOPort"));
        node.wadoSettings.url = text(dictionary, QStringLiteral("WADOUrl"));
        node.wadoSettings.password = text(dictionary, QStringLiteral("WADOPassword"));   // older forms stored it
        node.wadoSettings.username = text(dictionary, QStringLiteral("WADOUsername"));
    }
    return node;
}

QJsonObject DicomNode::toJson() const
{
    using JsonFields::insertIfPresent;
    QJsonObject json;
    if (uniqueId)
        json.insert(QStringLiteral("uniqueId"), id());
    insertIfPresent(json, QStringLiteral("aetitle"), aetitle);
    insertIfPresent(json, QStringLiteral("name"), name);
    insertIfPresent(json, QStringLiteral("address"), address);
    insertIfPresent(json, QStringLiteral("port"), port);
    json.insert(QStringLiteral("transferSyntax"), transferSyntax.toJson());
    json.insert(QStringLiteral("retrieveMode"), retrieveMode.toJson());
    json.insert(QStringLiteral("isDicomNode"), isDicomNode);
    // Unlike the flat form, false is written here as false and read back as false.
    if (isQueryable)
        json.insert(QStringLiteral("isQueryable"), *isQueryable);
    json.insert(QStringLiteral("wadoSettings"), wadoSettings.toJson());
    insertIfPresent(json, QStringLiteral("icon"), icon);
    // A node without TLS settings has no tlsSettings key, which fromJson reads back as none.
    if (tlsSettings)
        json.insert(QStringLiteral("tlsSettings"), tlsSettings->toJson());
    return json;
}

namespace {

// Gives every nested dictionary the same typeMismatch error, naming the key that held the wrong
// value.
QJsonObject object(const QJsonValue& value, const QString& key)
{
    if (!value.isObject())
        throw DicomModelDecodingError(DicomModelDecodingError::Kind::typeMismatch,
                                      QStringLiteral("Expected to decode Dictionary under \"%1\".").arg(key));
    return value.toObject();
}

} // namespace

DicomNode DicomNode::fromJson(const QJsonObject& json)
{
    using namespace JsonFields;
    DicomNode node;
    // Unlike fromDictionary, a form without uniqueId yields a node with no id, not a fresh one,
    // and DicomNodeKeyring refuses such a node.
    node.uniqueId = std::nullopt;
    if (const std::optional<QString> text = optionalText(json, QStringLiteral("uniqueId"))) {
        const QUuid uuid = QUuid::fromString(*text);
        // Here an unparsable text is an error, where fromDictionary keeps a new uuid instead.
        if (uuid.isNull())
            throw DicomModelDecodingError(DicomModelDecodingError::Kind::dataCorrupted,
                                          QStringLiteral("Attempted to decode UUID from invalid UUID string."));
        node.uniqueId = uuid;
    }
    node.aetitle = optionalText(json, QStringLiteral("aetitle"));
    node.name = optionalText(json, QStringLiteral("name"));
    node.address = optionalText(json, QStringLiteral("address"));
    node.port = optionalText(json, QStringLiteral("port"));
    node.transferSyntax = TransferSyntax::fromJson(required(json, QStringLiteral("transferSyntax")));
    node.retrieveMode = RetrieveModeType::fromJson(required(json, QStringLiteral("retrieveMode")));
    node.isDicomNode = boolean(required(json, QStringLiteral("isDicomNode")), QStringLiteral("isDicomNode"));
    node.isQueryable = optionalBoolean(json, QStringLiteral("isQueryable"));
    node.wadoSettings =
        WadoSettings::fromJson(object(required(json, QStringLiteral("wadoSettings")), QStringLiteral("wadoSettings")));
    node.icon = optionalText(json, QStringLiteral("icon"));
    // Reset first because the member defaults to TlsSettings{}; an absent key must read back as
    // none.
    node.tlsSettings = std::nullopt;
    const QJsonValue tls = json.value(QStringLiteral("tlsSettings"));
    // Both a missing key and JSON null mean no TLS settings.
    if (!tls.isUndefined() && !tls.isNull())
        node.tlsSettings = TlsSettings::fromJson(object(tls, QStringLiteral("tlsSettings")));
    return node;
}
