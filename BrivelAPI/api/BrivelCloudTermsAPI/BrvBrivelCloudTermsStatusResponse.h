#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// Whether the signed-in user must accept a version of the terms, and which one was accepted last.
struct BrvBrivelCloudTermsStatusResponse {
    bool requiresAcceptance = false;
    QString requiredVersion;
    std::optional<QString> userAcceptedVersion;
    std::optional<QDateTime> acceptedAt;   // UTC; sent as "yyyy-MM-ddTHH:mm:ssZ" and nothing else
    std::optional<QString> reason;         // such as "First-time acceptance required" or "T&Cs updated"

    static auto jsonFields()
    {
        using R = BrvBrivelCloudTermsStatusResponse;
        return std::tuple{BrvJsonField("requiresAcceptance", &R::requiresAcceptance),
                          BrvJsonField("requiredVersion", &R::requiredVersion),
                          BrvJsonField("userAcceptedVersion", &R::userAcceptedVersion),
                          BrvJsonField("acceptedAt", &R::acceptedAt),
                          BrvJsonField("reason", &R::reason)};
    }
    static BrvBrivelCloudTermsStatusResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvBrivelCloudTermsStatusResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvBrivelCloudTermsStatusResponse&) const = default;
};
