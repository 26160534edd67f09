#pragma once

#include "BrivelGateway/Settings/DCMListenerSettings.h"
#include "BrivelGateway/Settings/GatewayAutoDeleteMode.h"
#include "KorUtils/PropertyWrappers/Published.h"
#include "KorUtils/PropertyWrappers/UserDefaults.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <mutex>
#include <optional>

// The gateway's settings, each kept in the user defaults under its own key and written there when
// it is assigned. Every value may be read and assigned from any thread; changed() is emitted on the
// assigning thread after a value was stored.
class Settings : public QObject {
    Q_OBJECT
public:
    static inline const QString deviceIdKey = QStringLiteral("BrivelGateway.deviceId");
    static inline const QString retrieveModeKey = QStringLiteral("BrivelRetrieveMode");
    static inline const QString listenerSettingsKey = QStringLiteral("ListenerSettings");

    // The application object's settings over the user's defaults; throws when there is none.
    static Settings& shared();
    explicit Settings(UserDefaults& defaults = UserDefaults::standard(), QObject* parent = nullptr);

    Published<qint64> wadoLimit;                          // most uploads at the same time
    Published<bool> advertiseWithBonjour;                 // kept only: the listener record decides
    Published<bool> brivelCloudBatchEnabled;
    Published<qint64> brivelCloudBatchUploadCount;
    Published<bool> brivelCloudCompressToLS;
    Published<std::optional<QString>> listenerDestinationFolder;
    Published<std::optional<QByteArray>> listenerDestinationFolderBookmark;
    Published<std::optional<QDateTime>> gatewayUpdatePolicyLastSuccessAt;
    Published<std::optional<QDateTime>> gatewayUpdatePolicyLastFailureAt;
    Published<std::optional<QDateTime>> gatewayCriticalUpdatePromptLastShownAt;
    Published<std::optional<QDateTime>> gatewayOfflineUpdateWarningLastShownAt;
    // Where no tray shows the update notices, they are announced in alerts: the updater's notice last
    // announced (its text names the version it offers), and the version of this gateway that the
    // version policy's notice was last announced to.
    Published<std::optional<QString>> gatewayUpdateNoticeLastAnnounced;
    Published<std::optional<QString>> gatewayPolicyNoticeAnnouncedVersion;
    Published<bool> gatewayAutomaticallyChecksForUpdates;   // the updater's check at launch
    Published<bool> gatewaySetupCompleted;
    Published<std::optional<QDateTime>> gatewaySetupCompletedAt;
    Published<qint64> gatewaySetupVersion;
    Published<GatewayAutoDeleteMode> gatewayAutoDeleteMode;
    Published<std::optional<qint64>> gatewayAutoDeleteValue;   // days or months

    // The store the settings are kept in.
    UserDefaults& defaults() const { return m_defaults; }

    // The stable identifier of this gateway: made once as an upper-case UUID and kept.
    QString deviceId();

    struct AutoDelete {
        GatewayAutoDeleteMode mode = GatewayAutoDeleteMode::never;
        std::optional<qint64> value;
        bool operator==(const AutoDelete&) const = default;
    };
    // The retention rule as it applies: days from 1 to 3650 or months from 1 to 120, else never.
    AutoDelete effectiveAutoDelete() const;

    // Whether the integer "BrivelRetrieveMode" is stored and not 0.
    static bool parallelRetrieveEnabled(UserDefaults& defaults = UserDefaults::standard());
    // The stored listener record, or DCMListenerSettings::defaults() when none decodes.
    static DCMListenerSettings loadListenerSettings(UserDefaults& defaults = UserDefaults::standard());
    static void saveListenerSettings(const DCMListenerSettings& settings,
                                     UserDefaults& defaults = UserDefaults::standard());

signals:
    // Some value was assigned.
    void changed();

private:
    template <typename T>
    void announceChanges(Published<T>& value);

    UserDefaults& m_defaults;
    std::mutex m_deviceIdMutex;
};
