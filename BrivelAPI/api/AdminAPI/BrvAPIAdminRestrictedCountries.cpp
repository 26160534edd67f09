/*
 * Builds the calls on restricted countries under api/admin/brivelCloud/restrictedCountries,
 * passing each code through normalisedCode before it reaches a path or a body, so " us" and "US"
 * address the same country.
 */
#include "BrivelAPI/api/AdminAPI/BrvAPIAdminRestrictedCountries.h"

#include "BrivelAPI/Common/BrvEndpoint.h"
#include "BrivelAPI/api/AdminAPI/BrvCreateRestrictedCountryRequest.h"

namespace {

using Method = BrvHttpMethod;

QUrl countries(const QStringList& segments = {})
{
    return BrvEndpoint::url(QStringLiteral("api/admin/brivelCloud/restrictedCountries"), segments);
}

} // namespace

namespace BrvAPI::Admin {

QString RestrictedCountries::normalisedCode(const QString& iso2Code)
{
    // Example: " gb\n" trims to "gb" and becomes "GB"; no length or letter check follows.
    return iso2Code.trimmed().toUpper();
}

QCoro::Task<QList<BrvRestrictedCountry>> RestrictedCountries::list()
{
    return BrvEndpoint::request<QList<BrvRestrictedCountry>>(Method::get, countries());
}

QCoro::Task<BrvRestrictedCountry> RestrictedCountries::get(QString iso2Code)
{
    return BrvEndpoint::request<BrvRestrictedCountry>(Method::get, countries({normalisedCode(iso2Code)}));
}

QCoro::Task<BrvRestrictedCountry> RestrictedCountries::create(QString iso2Code, QString name)
{
    // The code is normalised here too, so the code sent on creation matches what get and
    // deleteCountry later send.
    return BrvEndpoint::request<BrvRestrictedCountry>(
        Method::post, countries(), BrvCreateRestrictedCountryRequest{normalisedCode(iso2Code), std::move(name)});
}

QCoro::Task<> RestrictedCountries::deleteCountry(QString iso2Code)
{
    return BrvEndpoint::command(Method::deleteMethod, countries({normalisedCode(iso2Code)}));
}

} // namespace BrvAPI::Admin
