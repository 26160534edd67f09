/*
 * Reply to the import check; BrvUserAPI::IsImportAllowed returns only its one flag. fromJson and
 * toJson go through BrvJsonRecord with the single key-member pair listed in jsonFields, and
 * equality compares that flag.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>

// Whether the signed-in user may import studies.
struct BrvUserImportIsAllowedResponse {
    bool isImportAllowed = false;

    static auto jsonFields()
    {
        using R = BrvUserImportIsAllowedResponse;
        return std::tuple{BrvJsonField("isImportAllowed", &R::isImportAllowed)};
    }
    static BrvUserImportIsAllowedResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvUserImportIsAllowedResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvUserImportIsAllowedResponse&) const = default;
};
