#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>

// Whether a critical or an ordinary update exists for the running build, and whether its system is
// no longer supported. All three flags are required.
struct BrvVersionCheckResponse {
    bool criticalUpdateIsAvailable = false;
    bool nonCriticalUpdateIsAvailable = false;
    bool unsupportedOS = false;

    static auto jsonFields()
    {
        using R = BrvVersionCheckResponse;
        return std::tuple{BrvJsonField("criticalUpdateIsAvailable", &R::criticalUpdateIsAvailable),
                          BrvJsonField("nonCriticalUpdateIsAvailable", &R::nonCriticalUpdateIsAvailable),
                          BrvJsonField("unsupportedOS", &R::unsupportedOS)};
    }
    static BrvVersionCheckResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvVersionCheckResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvVersionCheckResponse&) const = default;
};
