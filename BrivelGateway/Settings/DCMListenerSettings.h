#pragma once

#include "BrivelGateway/Settings/PreferredSyntaxForIncomingType.h"
#include "DicomModel/TLSSecurityProfile.h"

#include <QJsonObject>
#include <QString>
#include <QSysInfo>

#include <optional>

// How the DICOM storage listener runs: its AE title and port, the syntax it prefers, its association
// timeout, whether it runs and is announced, and TLS options that are kept but not used.
struct DCMListenerSettings {
    QString aeTitle = {};
    qint64 port = 0;
    PreferredSyntaxForIncomingType syntax = PreferredSyntaxForIncomingType::explicitLittleEndian;
    qint64 timeout = 0;                                      // seconds
    std::optional<bool> isEnabled = std::nullopt;            // absent counts as on
    std::optional<bool> advertiseWithBonjour = std::nullopt; // absent counts as on
    std::optional<TLSSecurityProfile> securityProfile = std::nullopt;
    std::optional<bool> verifyPeer = std::nullopt;

    // The host's name as AE title, port 1115, explicit little endian, 30 s, enabled and announced,
    // profile 1, no peer verification. Computed anew on every call.
    static DCMListenerSettings defaults();
    // The text the default AE title is formed from: the first 16 characters (as a reader counts
    // them) of the host's name, or "linux" when it has none.
    static QString defaultAETitleSource(const QString& hostName = QSysInfo::machineHostName());

    // Throws on a missing or mistyped required key, an unknown syntax or security profile, or an
    // optional key of the wrong type; an optional key that is missing or null gives an absent field.
    static DCMListenerSettings fromJson(const QJsonObject& json);
    // An absent optional writes no key.
    QJsonObject toJson() const;
    bool operator==(const DCMListenerSettings&) const = default;
};
