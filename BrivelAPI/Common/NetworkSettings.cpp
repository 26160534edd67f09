/*
 * Reads and writes the signed-in user's token and id in the shared keychain, each stored as a JSON
 * fragment under an item name picked by which application is running. Each getter returns none
 * when the item is absent or its stored bytes don't decode, so a damaged entry reads like an empty
 * one. The base URL is parsed once per process and cached in a function-local static, so a later
 * change to the bundle value has no effect.
 */
#include "BrivelAPI/Common/NetworkSettings.h"

#include "BrivelAPI/Common/BrvKeychain.h"

#include "KorUtils/AppInfo.h"
#include "KorUtils/Bundle/BundleInfo.h"
#include "KorUtils/KorUtilsError.h"
#include "KorUtils/Log.h"
#include "KorUtils/PropertyWrappers/JsonCoding.h"

namespace {

template <typename T>
std::optional<T> decodeStored(const QByteArray& stored)
{
    // Any KorUtilsError from parsing or type decoding becomes none, so a stored null, a wrong type
    // or malformed bytes all read as absent.
    try {
        return JsonCoding::decode<std::optional<T>>(JsonCoding::fromFragment(stored));
    } catch (const KorUtilsError&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<QString> NetworkSettings::token()
{
    const std::optional<QByteArray> stored = BrvKeychain::shared().data(tokenKey());
    return stored ? decodeToken(*stored) : std::nullopt;
}

void NetworkSettings::setToken(const std::optional<QString>& token)
{
    BrvKeychain::shared().setData(tokenKey(), encodeToken(token));
}

std::optional<qint64> NetworkSettings::userId()
{
    const std::optional<QByteArray> stored = BrvKeychain::shared().data(userIdKey());
    return stored ? decodeUserId(*stored) : std::nullopt;
}

void NetworkSettings::setUserId(std::optional<qint64> userId)
{
    BrvKeychain::shared().setData(userIdKey(), encodeUserId(userId));
}

QString NetworkSettings::tokenKey()
{
    // Gateway is checked before MD, so an application for which both answer true uses the gateway
    // names.
    if (AppInfo::isBrivelGateway())
        return QStringLiteral("BrvGatewayUserToken");
    if (AppInfo::isBrivelMD())
        return QStringLiteral("BrvUserTokenMD");
    return QStringLiteral("BrvUserToken");
}

QString NetworkSettings::userIdKey()
{
    if (AppInfo::isBrivelGateway())
        return QStringLiteral("BrvGatewayUserId");
    if (AppInfo::isBrivelMD())
        return QStringLiteral("BrvUserIdMD");
    return QStringLiteral("BrvUserId");
}

QUrl NetworkSettings::baseUrl()
{
    // The lambda runs once, on the first call, under C++'s thread-safe static initialisation; an
    // invalid result is cached too, so every later call gets the empty URL.
    static const QUrl url = [] {
        const QString text = BundleInfo::main().string(QStringLiteral("BRIVEL_URL")).value_or(builtInBaseUrl().toString());
        const QUrl parsed(text, QUrl::StrictMode);
        const QString scheme = parsed.scheme();
        if (!parsed.isValid() || parsed.host().isEmpty()
            || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
            Log::d(QStringLiteral("BRIVEL_URL is not a valid http(s) URL: no cloud request can be made"));
            return QUrl();
        }
        return parsed;
    }();
    return url;
}

QUrl NetworkSettings::builtInBaseUrl()
{
    return QUrl(QStringLiteral(BRIVEL_DEFAULT_URL));
}

QByteArray NetworkSettings::encodeToken(const std::optional<QString>& token)
{
    // A slash inside a JSON string can only be the character itself, so escaping every one is safe.
    return JsonCoding::toFragment(JsonCoding::encode(token)).replace("/", "\\/");
}

std::optional<QString> NetworkSettings::decodeToken(const QByteArray& stored)
{
    return decodeStored<QString>(stored);
}

QByteArray NetworkSettings::encodeUserId(std::optional<qint64> userId)
{
    return JsonCoding::toFragment(JsonCoding::encode(userId));
}

std::optional<qint64> NetworkSettings::decodeUserId(const QByteArray& stored)
{
    return decodeStored<qint64>(stored);
}
