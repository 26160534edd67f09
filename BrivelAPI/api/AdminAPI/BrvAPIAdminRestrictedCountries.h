#pragma once

#include "BrivelAPI/api/AdminAPI/BrvRestrictedCountry.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

namespace BrvAPI::Admin {

// The countries the cloud service restricts, under <base>/api/admin/brivelCloud/restrictedCountries,
// addressed by their two-letter code. A code is trimmed of white space and put in upper case, and
// nothing more is checked; in a path it is one percent-encoded segment, and a code that is empty
// once trimmed fails with BrvUnknownError, sending nothing.
class RestrictedCountries {
public:
    RestrictedCountries() = delete;

    // A bare JSON array, not a page.
    static QCoro::Task<QList<BrvRestrictedCountry>> list();
    static QCoro::Task<BrvRestrictedCountry> get(QString iso2Code);
    // The name is sent as given.
    static QCoro::Task<BrvRestrictedCountry> create(QString iso2Code, QString name);
    static QCoro::Task<> deleteCountry(QString iso2Code);

    static QString normalisedCode(const QString& iso2Code);
};

} // namespace BrvAPI::Admin
