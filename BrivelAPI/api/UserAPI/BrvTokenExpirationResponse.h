#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

// When the stored token expires, as the service wrote it; never read as a date.
struct BrvTokenExpirationResponse {
    QString expirationDate;

    static auto jsonFields()
    {
        using R = BrvTokenExpirationResponse;
        return std::tuple{BrvJsonField("expirationDate", &R::expirationDate)};
    }
    static BrvTokenExpirationResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvTokenExpirationResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvTokenExpirationResponse&) const = default;
};
