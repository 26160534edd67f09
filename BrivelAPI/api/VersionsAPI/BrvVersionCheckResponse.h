#pragma once

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonObject>

// Whether a critical or an ordinary update exists for the running build, and whether its system is
// no longer supported. All three flags are required.
struct BrvVersionCheckResponse {
    bool criticalUpdateIsAvailable = false;
    bool nonCriticalUpdateIsAvailable = false;
    bool unsupportedOS = false;

    static BrvVersionCheckResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return {JsonCoding::decode<bool>(json.value(QStringLiteral("criticalUpdateIsAvailable"))),
                JsonCoding::decode<bool>(json.value(QStringLiteral("nonCriticalUpdateIsAvailable"))),
                JsonCoding::decode<bool>(json.value(QStringLiteral("unsupportedOS")))};
    }
    QJsonObject toJson() const
    {
        return {{QStringLiteral("criticalUpdateIsAvailable"), criticalUpdateIsAvailable},
                {QStringLiteral("nonCriticalUpdateIsAvailable"), nonCriticalUpdateIsAvailable},
                {QStringLiteral("unsupportedOS"), unsupportedOS}};
    }
    bool operator==(const BrvVersionCheckResponse&) const = default;
};
