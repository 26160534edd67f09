#pragma once

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonObject>

// The signed-in user's account settings.
struct BrvUserSettingsResponse {
    bool isImportEnabled = false;
    bool showNotifyPatientsFromDownload = false;
    bool isMarketingEmailEnabled = false;
    bool isMarketingPushEnabled = false;
    bool hasGivenConsent = false;

    static BrvUserSettingsResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return {JsonCoding::decode<bool>(json.value(QStringLiteral("isImportEnabled"))),
                JsonCoding::decode<bool>(json.value(QStringLiteral("showNotifyPatientsFromDownload"))),
                JsonCoding::decode<bool>(json.value(QStringLiteral("isMarketingEmailEnabled"))),
                JsonCoding::decode<bool>(json.value(QStringLiteral("isMarketingPushEnabled"))),
                JsonCoding::decode<bool>(json.value(QStringLiteral("hasGivenConsent")))};
    }
    QJsonObject toJson() const
    {
        return {{QStringLiteral("isImportEnabled"), isImportEnabled},
                {QStringLiteral("showNotifyPatientsFromDownload"), showNotifyPatientsFromDownload},
                {QStringLiteral("isMarketingEmailEnabled"), isMarketingEmailEnabled},
                {QStringLiteral("isMarketingPushEnabled"), isMarketingPushEnabled},
                {QStringLiteral("hasGivenConsent"), hasGivenConsent}};
    }
    bool operator==(const BrvUserSettingsResponse&) const = default;
};
