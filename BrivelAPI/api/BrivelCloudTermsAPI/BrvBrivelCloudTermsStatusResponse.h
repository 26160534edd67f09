#pragma once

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

    static BrvBrivelCloudTermsStatusResponse fromJson(const QJsonObject& json);   // throws JsonDecodingError
    QJsonObject toJson() const;                                                    // an absent optional writes no key
    bool operator==(const BrvBrivelCloudTermsStatusResponse&) const = default;
};
