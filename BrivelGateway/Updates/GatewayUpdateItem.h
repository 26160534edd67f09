#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>

// The newest release as the update feed names it. The feed is one small JSON object, served over
// https (plain http only by this computer):
//
//     {
//         "version": "2.4.0",
//         "displayVersion": "2.4 (58)",
//         "releaseNotesUrl": "https://brivel.cloud/gateway/releases/2.4.0",
//         "downloadPageUrl": "https://brivel.cloud/gateway/download"
//     }
//
// "version" (required) is decimal numbers joined by dots; it is compared with the running version
// number by number. "displayVersion" (optional) is what the user is shown; when it is absent or blank
// the version is shown. "downloadPageUrl" (required) is the page where the user gets the release, and
// "releaseNotesUrl" (optional) the page that describes it; both are https addresses (plain http only
// to this computer). Other keys are ignored, so the feed may grow.
struct GatewayUpdateItem {
    QString version;
    QString displayVersion;   // empty when the feed has none
    std::optional<QUrl> releaseNotesUrl;
    QUrl downloadPageUrl;

    // Throws GatewayUpdateFeedError: malformedDocument for a missing or mistyped key or an address
    // that is not allowed, versionUnreadable for a version that is not dotted numbers.
    static GatewayUpdateItem fromJson(const QJsonObject& json);

    // The display version trimmed of white space and line breaks, or the version when that is empty.
    QString shownVersion() const;

    bool operator==(const GatewayUpdateItem&) const = default;
};
