/*
 * Parses the bundle's store address strictly and returns it only as an http or https URL with a
 * host, else an empty URL.
 */
#include "BrivelGateway/App/BrivelMDStoreLink.h"

QUrl BrivelMDStoreLink::url(const BundleInfo& bundle)
{
    const QUrl url(bundle.string(QStringLiteral("BRIVEL_MD_STORE_URL")).value_or(QString()), QUrl::StrictMode);
    const bool isWebPage = url.isValid() && !url.host().isEmpty()
                           && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
    return isWebPage ? url : QUrl();
}
