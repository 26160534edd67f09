#pragma once

#include "DicomModel/RetrieveModeType.h"
#include "DicomModel/TlsSettings.h"
#include "DicomModel/TransferSyntax.h"
#include "DicomModel/WadoSettings.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <optional>

// One remote DICOM node (a PACS or workstation) that the family's applications query, retrieve from
// or send to. Its WADO password is kept in the keyring (DicomNodeKeyring), never in its stored forms.
struct DicomNode {
    std::optional<QUuid> uniqueId = QUuid::createUuid();
    std::optional<QString> aetitle;
    std::optional<QString> name;      // the description ("Description")
    std::optional<QString> address;
    std::optional<QString> port;      // decimal text
    TransferSyntax transferSyntax = TransferSyntax::EXS_LittleEndianExplicit;
    RetrieveModeType retrieveMode = RetrieveModeType::cget;
    bool isDicomNode = true;
    std::optional<bool> isQueryable;
    WadoSettings wadoSettings;
    std::optional<QString> icon;
    std::optional<TlsSettings> tlsSettings = TlsSettings{};

    static DicomNode withPort(qint64 port);

    // The upper-case text of uniqueId, or empty without one: the node's identity in lists.
    QString id() const;
    // The name under which the node's TLS client certificate is kept: prefix, address, ".", port,
    // ".", AE title, nothing escaped.
    QString tlsCertificateID() const;
    static QString tlsCertificatePrefix();

    // The flat form: none unless the AE title, port, address and description are all set. The WADO
    // password is not written; the id is ("uniqueId"), so the password is found again after reading.
    std::optional<QVariantMap> toDictionary() const;
    // Never fails: missing values and values of another type take the defaults. The id is read back;
    // a form without a readable one gets a new uniqueId. The WADO address and credentials are read only for WADO retrieval; the WADO transfer
    // syntax, "WADOhttps" and "isDicomNode" are read whatever the mode.
    static DicomNode fromDictionary(const QVariantMap& dictionary);

    // Every field under its own name, optionals only when present; the WADO password is not written.
    // Throws DicomModelDecodingError.
    QJsonObject toJson() const;
    static DicomNode fromJson(const QJsonObject& json);

    bool operator==(const DicomNode&) const = default;
};
