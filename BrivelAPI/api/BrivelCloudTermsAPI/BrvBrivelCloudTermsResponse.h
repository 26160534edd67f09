#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// The text of one version of the cloud's terms and conditions.
struct BrvBrivelCloudTermsResponse {
    QString version;
    QDateTime publishedAt;   // UTC; sent as "yyyy-MM-ddTHH:mm:ssZ" and nothing else
    QString text;
    bool isActive = false;

    static auto jsonFields()
    {
        using R = BrvBrivelCloudTermsResponse;
        return std::tuple{BrvJsonField("version", &R::version),
                          BrvJsonField("publishedAt", &R::publishedAt),
                          BrvJsonField("text", &R::text),
                          BrvJsonField("isActive", &R::isActive)};
    }
    static BrvBrivelCloudTermsResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvBrivelCloudTermsResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvBrivelCloudTermsResponse&) const = default;
};
