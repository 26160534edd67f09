#pragma once

#include "DicomModel/TLSSecurityProfile.h"

#include <QJsonObject>
#include <QVariantMap>

// How DICOM associations with one remote node are secured with TLS.
struct TlsSettings {
    bool isEnabled = false;
    TLSSecurityProfile securityProfile = TLSSecurityProfile::profile1;
    bool verifyPeerCertificate = false;
    bool authenticateWithCertificate = false;

    // "TLSEnabled", "TLSSecurityProfile", "TLSVerifyPeerCertificate", "TLSAuthenticateWithCertificate";
    // reading never fails: a missing value or one of another type takes the field's default.
    static TlsSettings fromDictionary(const QVariantMap& dictionary);
    QVariantMap toDictionary() const;

    // All four keys are written and required; throws DicomModelDecodingError.
    QJsonObject toJson() const;
    static TlsSettings fromJson(const QJsonObject& json);

    bool operator==(const TlsSettings&) const = default;
};
