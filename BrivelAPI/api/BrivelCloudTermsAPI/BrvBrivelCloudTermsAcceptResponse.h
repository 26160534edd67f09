/*
 * Holds the service's reply to an acceptance, decoded and encoded through its key table.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

// The service's record of an acceptance; its time stays the service's text, in whatever form.
struct BrvBrivelCloudTermsAcceptResponse {
    bool success = false;
    QString acceptedVersion;
    QString acceptedAt;

    // fromJson and toJson both go through this table, so its strings are the wire keys in both
    // directions.
    static auto jsonFields()
    {
        using R = BrvBrivelCloudTermsAcceptResponse;
        return std::tuple{BrvJsonField("success", &R::success),
                          BrvJsonField("acceptedVersion", &R::acceptedVersion),
                          BrvJsonField("acceptedAt", &R::acceptedAt)};
    }
    static BrvBrivelCloudTermsAcceptResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvBrivelCloudTermsAcceptResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    // Compares all three members, so two records differing only in the text form of acceptedAt are
    // unequal.
    bool operator==(const BrvBrivelCloudTermsAcceptResponse&) const = default;
};
