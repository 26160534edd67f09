#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

// A country the cloud service restricts, by its two-letter code. Equal when all three fields are;
// identified by its id.
struct BrvRestrictedCountry {
    qint64 id = 0;
    QString iso2Code;
    QString name;

    static auto jsonFields()
    {
        using R = BrvRestrictedCountry;
        return std::tuple{BrvJsonField("id", &R::id),
                          BrvJsonField("iso2Code", &R::iso2Code),
                          BrvJsonField("name", &R::name)};
    }
    static BrvRestrictedCountry fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvRestrictedCountry>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvRestrictedCountry&) const = default;
};

inline size_t qHash(const BrvRestrictedCountry& country, size_t seed = 0)
{
    return qHashMulti(seed, country.id, country.iso2Code, country.name);
}
