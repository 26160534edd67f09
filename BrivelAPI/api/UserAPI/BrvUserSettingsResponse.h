/*
 * Reply of BrvUserAPI::getUserSettings and updateMarketingEmail. All five flags start as false.
 * jsonFields pairs each flag with a JSON key of the same name for BrvJsonRecord's fromJson and
 * toJson, so a member added to the struct must also go into that tuple.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>

// The signed-in user's account settings.
struct BrvUserSettingsResponse {
    bool isImportEnabled = false;
    bool showNotifyPatientsFromDownload = false;
    bool isMarketingEmailEnabled = false;
    bool isMarketingPushEnabled = false;
    bool hasGivenConsent = false;

    static auto jsonFields()
    {
        using R = BrvUserSettingsResponse;
        return std::tuple{BrvJsonField("isImportEnabled", &R::isImportEnabled),
                          BrvJsonField("showNotifyPatientsFromDownload", &R::showNotifyPatientsFromDownload),
                          BrvJsonField("isMarketingEmailEnabled", &R::isMarketingEmailEnabled),
                          BrvJsonField("isMarketingPushEnabled", &R::isMarketingPushEnabled),
                          BrvJsonField("hasGivenConsent", &R::hasGivenConsent)};
    }
    static BrvUserSettingsResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvUserSettingsResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvUserSettingsResponse&) const = default;
};
