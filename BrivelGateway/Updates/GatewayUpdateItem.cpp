/*
 * Reads one feed object into a GatewayUpdateItem. It throws GatewayUpdateFeedError at the first
 * key that is missing, mistyped or names a disallowed address. It checks last that the version can
 * be compared at all.
 */
#include "BrivelGateway/Updates/GatewayUpdateItem.h"

#include "BrivelGateway/Updates/GatewayUpdateFeed.h"
#include "BrivelGateway/Updates/GatewayUpdateFeedError.h"
#include "KorUtils/Version.h"

namespace {

using Kind = GatewayUpdateFeedError::Kind;

QString requiredText(const QJsonObject& json, const QString& key)
{
    const QJsonValue value = json.value(key);
    if (!value.isString())
        throw GatewayUpdateFeedError(Kind::malformedDocument);
    return value.toString();
}

std::optional<QString> optionalText(const QJsonObject& json, const QString& key)
{
    const QJsonValue value = json.value(key);
    // A present key holding anything but a string, such as 3 or true, still fails in requiredText.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return requiredText(json, key);
}

QUrl address(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!GatewayUpdateFeed::isAllowedAddress(url))
        throw GatewayUpdateFeedError(Kind::malformedDocument);
    return url;
}

} // namespace

GatewayUpdateItem GatewayUpdateItem::fromJson(const QJsonObject& json)
{
    GatewayUpdateItem item;
    item.version = requiredText(json, QStringLiteral("version"));
    item.displayVersion = optionalText(json, QStringLiteral("displayVersion")).value_or(QString());
    if (const std::optional<QString> notes = optionalText(json, QStringLiteral("releaseNotesUrl")))
        item.releaseNotesUrl = address(*notes);
    item.downloadPageUrl = address(requiredText(json, QStringLiteral("downloadPageUrl")));
    // Version::compare gives no value for text it cannot read, so comparing the version with
    // itself only tests that it reads.
    if (!Version::compare(item.version, item.version))
        throw GatewayUpdateFeedError(Kind::versionUnreadable);
    return item;
}

QString GatewayUpdateItem::shownVersion() const
{
    const QString shown = displayVersion.trimmed();
    // Example: "  2.4 (58)\n" shows as "2.4 (58)"; a display version of only spaces shows the
    // version instead.
    return shown.isEmpty() ? version : shown;
}
