#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

// A country to restrict: its normalised two-letter code and its name as given.
struct BrvCreateRestrictedCountryRequest {
    QString iso2Code;
    QString name;

    static auto jsonFields()
    {
        using R = BrvCreateRestrictedCountryRequest;
        return std::tuple{BrvJsonField("iso2Code", &R::iso2Code),
                          BrvJsonField("name", &R::name)};
    }
    static BrvCreateRestrictedCountryRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvCreateRestrictedCountryRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvCreateRestrictedCountryRequest&) const = default;
};
