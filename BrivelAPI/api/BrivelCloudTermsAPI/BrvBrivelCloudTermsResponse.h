#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// The text of one version of the cloud's terms and conditions.
struct BrvBrivelCloudTermsResponse {
    QString version;
    QDateTime publishedAt;   // UTC; sent as "yyyy-MM-ddTHH:mm:ssZ" and nothing else
    QString text;
    bool isActive = false;

    static BrvBrivelCloudTermsResponse fromJson(const QJsonObject& json);   // throws JsonDecodingError
    QJsonObject toJson() const;
    bool operator==(const BrvBrivelCloudTermsResponse&) const = default;
};
