/*
 * Picks the feed address and fetches the newest-release document. The address is checked before
 * any request; then a GET asking for JSON goes out on the shared session, and the body must parse
 * as a JSON object before GatewayUpdateItem reads it.
 */
#include "BrivelGateway/Updates/GatewayUpdateFeed.h"

#include "BrivelGateway/Updates/GatewayUpdateFeedError.h"
#include "BrivelAPI/Common/AsyncHandler.h"
#include "BrivelAPI/Common/BrvSessionManager.h"
#include "BrivelAPI/Common/NetworkReachability.h"
#include "KorUtils/PropertyWrappers/JsonCoding.h"

QUrl GatewayUpdateFeed::address(const BundleInfo& bundle)
{
    const std::optional<QString> text = bundle.string(bundleKey);
    // Strict parsing turns a malformed bundle text into an invalid URL, which newest then refuses
    // as addressRefused.
    return text ? QUrl(*text, QUrl::StrictMode) : builtInAddress();
}

QUrl GatewayUpdateFeed::builtInAddress()
{
    return QUrl(QStringLiteral(BRIVEL_DEFAULT_UPDATE_FEED_URL), QUrl::StrictMode);
}

bool GatewayUpdateFeed::isAllowedAddress(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme();
    return scheme == QLatin1String("https")
           || (scheme == QLatin1String("http") && NetworkReachability::isLoopbackHost(url.host()));
}

QCoro::Task<GatewayUpdateItem> GatewayUpdateFeed::newest(QUrl feed)
{
    using Kind = GatewayUpdateFeedError::Kind;
    if (!isAllowedAddress(feed))
        throw GatewayUpdateFeedError(Kind::addressRefused);
    // Only what a public document needs: never the cloud's token or the bundle's identity.
    const QString accept = AsyncHandler::jsonMediaType();
    BrvHttpRequest request;
    request.url = feed;
    request.headers.insert(QStringLiteral("Accept"), accept);
    BrvHttpResponse response = co_await BrvSessionManager::shared().send(std::move(request));
    AsyncHandler::validate(response, accept);
    if (response.error)
        throw *response.error;
    QJsonValue document;
    try {
        document = JsonCoding::fromFragment(response.body.value_or(QByteArray()));
    } catch (const JsonDecodingError&) {
        throw GatewayUpdateFeedError(Kind::malformedDocument);
    }
    // A valid JSON array, string or number is still not the feed's object.
    if (!document.isObject())
        throw GatewayUpdateFeedError(Kind::malformedDocument);
    co_return GatewayUpdateItem::fromJson(document.toObject());
}
