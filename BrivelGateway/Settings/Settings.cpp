/*
 * Gives each published setting its user-defaults key and default value, and turns every assignment
 * into one changed() signal. Alongside the published values it derives the retention rule in force
 * and makes the device identifier on its first read. It also reads and writes two records that are
 * not published: the retrieve-mode value and the listener record, which is kept as compact JSON.
 */
#include "BrivelGateway/Settings/Settings.h"

#include "BrivelGateway/ApplicationMember.h"
#include "KorUtils/Log.h"
#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonDocument>
#include <QUuid>

#include <cmath>

Settings& Settings::shared()
{
    return ApplicationMember<Settings>::get("Settings");
}

// Each value is given its user-defaults key and its default; the keys are used exactly as written,
// so renaming one leaves a value stored under the old key unread.
Settings::Settings(UserDefaults& defaults, QObject* parent)
    : QObject(parent),
      wadoLimit(QStringLiteral("wadoLimit"), 2, defaults),
      advertiseWithBonjour(QStringLiteral("advertiseWithBonjour"), false, defaults),
      brivelCloudBatchEnabled(QStringLiteral("brivelCloudBatchEnabled"), true, defaults),
      brivelCloudBatchUploadCount(QStringLiteral("brivelCloudBatchUploadCount"), 2, defaults),
      brivelCloudCompressToLS(QStringLiteral("brivelCloudCompressToLS"), true, defaults),
      listenerDestinationFolder(QStringLiteral("ListenerDestinationFolder"), std::nullopt, defaults),
      listenerDestinationFolderBookmark(QStringLiteral("ListenerDestinationFolderBookmark"), std::nullopt, defaults),
      gatewayUpdatePolicyLastSuccessAt(QStringLiteral("GatewayUpdatePolicyLastSuccessAt"), std::nullopt, defaults),
      gatewayUpdatePolicyLastFailureAt(QStringLiteral("GatewayUpdatePolicyLastFailureAt"), std::nullopt, defaults),
      gatewayCriticalUpdatePromptLastShownAt(QStringLiteral("GatewayCriticalUpdatePromptLastShownAt"), std::nullopt,
                                             defaults),
      gatewayOfflineUpdateWarningLastShownAt(QStringLiteral("GatewayOfflineUpdateWarningLastShownAt"), std::nullopt,
                                             defaults),
      gatewayUpdateNoticeLastAnnounced(QStringLiteral("GatewayUpdateNoticeLastAnnounced"), std::nullopt, defaults),
      gatewayPolicyNoticeAnnouncedVersion(QStringLiteral("GatewayPolicyNoticeAnnouncedVersion"), std::nullopt,
                                          defaults),
      gatewayAutomaticallyChecksForUpdates(QStringLiteral("GatewayAutomaticallyChecksForUpdates"), true, defaults),
      gatewaySetupCompleted(QStringLiteral("GatewaySetupCompleted"), false, defaults),
      gatewaySetupCompletedAt(QStringLiteral("GatewaySetupCompletedAt"), std::nullopt, defaults),
      gatewaySetupVersion(QStringLiteral("GatewaySetupVersion"), 0, defaults),
      gatewayAutoDeleteMode(QStringLiteral("GatewayAutoDeleteMode"), GatewayAutoDeleteMode::never, defaults),
      gatewayAutoDeleteValue(QStringLiteral("GatewayAutoDeleteValue"), std::nullopt, defaults),
      m_defaults(defaults)
{
    // Every published member must be listed here, or assigning it emits no changed().
    announceChanges(wadoLimit);
    announceChanges(advertiseWithBonjour);
    announceChanges(brivelCloudBatchEnabled);
    announceChanges(brivelCloudBatchUploadCount);
    announceChanges(brivelCloudCompressToLS);
    announceChanges(listenerDestinationFolder);
    announceChanges(listenerDestinationFolderBookmark);
    announceChanges(gatewayUpdatePolicyLastSuccessAt);
    announceChanges(gatewayUpdatePolicyLastFailureAt);
    announceChanges(gatewayCriticalUpdatePromptLastShownAt);
    announceChanges(gatewayOfflineUpdateWarningLastShownAt);
    announceChanges(gatewayUpdateNoticeLastAnnounced);
    announceChanges(gatewayPolicyNoticeAnnouncedVersion);
    announceChanges(gatewayAutomaticallyChecksForUpdates);
    announceChanges(gatewaySetupCompleted);
    announceChanges(gatewaySetupCompletedAt);
    announceChanges(gatewaySetupVersion);
    announceChanges(gatewayAutoDeleteMode);
    announceChanges(gatewayAutoDeleteValue);
}

template <typename T>
void Settings::announceChanges(Published<T>& value)
{
    // The values live and die with this object, so their subscribers never outlive it.
    value.subscribe([this](const T&) { emit changed(); });
}

QString Settings::deviceId()
{
    // Under a lock, so that two first readers on different threads cannot make two identifiers.
    std::lock_guard lock(m_deviceIdMutex);
    // An empty stored string counts as none, so a new identifier replaces it.
    const std::optional<QString> stored = m_defaults.string(deviceIdKey);
    if (stored && !stored->isEmpty())
        return *stored;
    // A fresh identifier is formed as groups of upper-case hex digits separated by hyphens,
    // without braces.
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // A failed write still returns the new identifier, so until a write succeeds each call may
    // make a different one.
    if (!m_defaults.set(deviceIdKey, made))
        Log::error(QStringLiteral("Could not write the user defaults file"));
    return made;
}

Settings::AutoDelete Settings::effectiveAutoDelete() const
{
    const std::optional<qint64> value = gatewayAutoDeleteValue.value();
    const GatewayAutoDeleteMode mode = gatewayAutoDeleteMode.value();
    // The value must be present and lie in 1...highest.
    const auto within = [&value](qint64 highest) { return value && *value >= 1 && *value <= highest; };
    switch (mode.value()) {
    case GatewayAutoDeleteMode::never:
        break;
    case GatewayAutoDeleteMode::days:
        // For example, days with 3651, with 0 or with no value falls through to never.
        if (within(3650))
            return {mode, value};
        break;
    case GatewayAutoDeleteMode::months:
        if (within(120))
            return {mode, value};
        break;
    }
    // The default AutoDelete is never with no value, so an out-of-range stored value is never
    // passed on.
    return {};
}

bool Settings::parallelRetrieveEnabled(UserDefaults& defaults)
{
    const std::optional<UserDefaults::Value> stored = defaults.value(retrieveModeKey);
    if (!stored)
        return false;
    // The stored value may be of several kinds; an integer counts as on whenever it is not 0.
    if (const auto* integer = std::get_if<qint64>(&*stored))
        return *integer != 0;
    if (const auto* number = std::get_if<double>(&*stored))
        return std::isfinite(*number) && std::trunc(*number) != 0;
    if (const auto* flag = std::get_if<bool>(&*stored))
        return *flag;
    return false;   // text or data: not an integer
}

DCMListenerSettings Settings::loadListenerSettings(UserDefaults& defaults)
{
    // When no record is stored, the defaults apply.
    const std::optional<QByteArray> stored = defaults.data(listenerSettingsKey);
    if (!stored)
        return DCMListenerSettings::defaults();
    try {
        // Decoding throws on any bad field, so a record with a single bad key is replaced whole by
        // the defaults when read.
        return JsonCoding::decode<DCMListenerSettings>(JsonCoding::fromFragment(*stored));
    } catch (const std::exception&) {
        // A record that does not decode counts as none; it stays stored until the next save.
        return DCMListenerSettings::defaults();
    }
}

void Settings::saveListenerSettings(const DCMListenerSettings& settings, UserDefaults& defaults)
{
    // The record is written as compact JSON from toJson, so absent optional fields leave no key.
    const QByteArray json = QJsonDocument(settings.toJson()).toJson(QJsonDocument::Compact);
    if (!defaults.set(listenerSettingsKey, json))
        Log::error(QStringLiteral("Could not write the user defaults file"));
}
