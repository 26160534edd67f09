#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// The acceptance of a terms version by this device. The client time is kept as text in UTC with
// three digits of milliseconds, such as "2024-05-01T08:30:00.250Z".
struct BrvBrivelCloudTermsAcceptRequest {
    QString version;
    QString deviceUID;
    QString deviceName;
    QString osVersion;
    QString brivelVersion;
    QString clientTimestamp;

    BrvBrivelCloudTermsAcceptRequest(QString version, const QDateTime& clientTimestamp, QString deviceUID,
                                     QString deviceName, QString osVersion, QString brivelVersion);

    // The wire form of a client time: UTC, milliseconds always written, "Z".
    static QString timestampText(const QDateTime& time);

    static BrvBrivelCloudTermsAcceptRequest fromJson(const QJsonObject& json);   // throws JsonDecodingError
    QJsonObject toJson() const;
    bool operator==(const BrvBrivelCloudTermsAcceptRequest&) const = default;

private:
    BrvBrivelCloudTermsAcceptRequest() = default;
};
