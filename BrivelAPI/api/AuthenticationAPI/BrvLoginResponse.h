#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

// The reply of a sign-in: the bearer token, kept and sent exactly as issued, and the user's id.
struct BrvLoginResponse {
    QString bearer;
    qint64 userId = 0;

    static auto jsonFields()
    {
        using R = BrvLoginResponse;
        return std::tuple{BrvJsonField("bearer", &R::bearer),
                          BrvJsonField("userId", &R::userId)};
    }
    static BrvLoginResponse fromJson(const QJsonObject& json) { return BrvJsonRecord::decode<BrvLoginResponse>(json); }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvLoginResponse&) const = default;
};
