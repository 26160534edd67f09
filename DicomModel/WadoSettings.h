#pragma once

#include "DicomModel/SupportedWadoTransferSyntaxType.h"

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>

// What retrieving images from one remote node over WADO needs. The password is held here in memory
// only: the stored forms never carry it; it lives in the keyring (DicomNodeKeyring), keyed by the
// node's id.
struct WadoSettings {
    std::optional<qint64> port;
    std::optional<QString> url;
    std::optional<QString> password;
    std::optional<QString> username;
    SupportedWadoTransferSyntaxType retrieveSyntax = SupportedWadoTransferSyntaxType::explicitLittleEndian;
    bool https = false;

    // "url", "port" and "username" ("" and 0 for none), "retrieveSyntax" and "https", so that a
    // round trip keeps them. A "password" that an older form stored is still read; a missing or
    // mistyped "retrieveSyntax" or "https" takes its default.
    static WadoSettings fromDictionary(const QVariantMap& dictionary);
    QVariantMap toDictionary() const;

    // "port", "url", "username" when present, "retrieveSyntax" and "https" always; a "password" that
    // an older form stored is still read. Throws DicomModelDecodingError.
    QJsonObject toJson() const;
    static WadoSettings fromJson(const QJsonObject& json);

    bool operator==(const WadoSettings&) const = default;
};
