#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class BrvBrivelCloudTermsAPIProtocol;
class Settings;

// Whether the cloud asks the signed-in user to accept its terms and conditions, the text and version
// to accept while the user reads them, and the user's acceptance or refusal. The screen that owns it
// decides when to check and to reset, and shows the terms sheet while showTerms is true. At most one
// request runs at a time (isLoading); a reply that arrives after reset() is dropped, so a user who
// signed out never sees terms asked for before. Lives on the GUI thread.
class GatewayBrivelCloudTermsCoordinator : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showTerms READ showTerms NOTIFY changed)
    Q_PROPERTY(QString termsText READ termsText NOTIFY changed)
    Q_PROPERTY(QString termsVersion READ termsVersion NOTIFY changed)
    Q_PROPERTY(QString reasonMessage READ reasonMessageText NOTIFY changed)   // empty when there is none
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY changed)     // empty when there is none

public:
    inline static const QString checkFailedMessage =
        QStringLiteral("Unable to check Brivel Cloud Terms & Conditions.");
    inline static const QString acceptFailedMessage =
        QStringLiteral("Failed to accept Brivel Cloud Terms & Conditions.");
    inline static const QString declineFailedMessage =
        QStringLiteral("Failed to decline Brivel Cloud Terms & Conditions.");
    inline static const QString missingVersionMessage =
        QStringLiteral("Could not determine the Terms & Conditions version. Please reload and try again.");
    inline static const QString updatedReasonMessage =
        QStringLiteral("The Terms & Conditions were updated. Please accept the updated version to continue.");
    // What the screen that signed the user out after a refusal tells them.
    inline static const QString declinedNotice =
        QStringLiteral("Brivel Cloud Terms & Conditions were declined. You have been signed out.");

    // What an acceptance says about this gateway.
    struct Device {
        QString deviceUID;
        QString deviceName;
        QString osVersion;
        QString brivelVersion;
        bool operator==(const Device&) const = default;
    };
    using DeviceSource = std::function<Device()>;
    using Clock = std::function<QDateTime()>;
    // Told when the cloud took an acceptance.
    using Accepted = std::function<void()>;
    // How a screen that owns a coordinator gets it; a test gives its own device and clock.
    using Factory = std::function<std::unique_ptr<GatewayBrivelCloudTermsCoordinator>()>;

    // Over the cloud's terms endpoints, for this gateway (the application object's settings) and the
    // system clock; an acceptance is posted as "BrivelGateway.brivelCloudTermsAccepted" on the
    // application object's notification centre.
    explicit GatewayBrivelCloudTermsCoordinator(QObject* parent = nullptr);
    explicit GatewayBrivelCloudTermsCoordinator(std::shared_ptr<BrvBrivelCloudTermsAPIProtocol> api,
                                                QObject* parent = nullptr);
    GatewayBrivelCloudTermsCoordinator(std::shared_ptr<BrvBrivelCloudTermsAPIProtocol> api, DeviceSource device,
                                       Clock clock, QObject* parent = nullptr, Accepted accepted = {});

    bool showTerms() const { return m_showTerms; }
    const QString& termsText() const { return m_termsText; }
    const QString& termsVersion() const { return m_termsVersion; }
    const std::optional<QString>& reasonMessage() const { return m_reasonMessage; }
    QString reasonMessageText() const { return m_reasonMessage.value_or(QString()); }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }

    // Asks whether acceptance is needed and, when it is, fetches the terms. Never throws: a failure
    // ends in errorMessage and hides the terms. Returns at once while a request runs.
    QCoro::Task<> checkStatus();
    // True when the cloud took the answer (whatever its reply says); false on a failure (its text in
    // errorMessage), without a version to answer for, or while another request runs.
    QCoro::Task<bool> accept();
    QCoro::Task<bool> decline();
    // Forgets everything, an outstanding request's outcome included.
    Q_INVOKABLE void reset();

    // The line shown under the sheet's heading for the status's reason, or none.
    static std::optional<QString> reasonLine(const std::optional<QString>& reason);
    // This gateway as an acceptance names it, from the host name and the bundle's short version.
    static Device device(QString deviceUID, const QString& hostName, QString osVersion,
                         const std::optional<QString>& shortVersion);
    static Device thisDevice(Settings& settings);
    // The factory's coordinator or, without one, a coordinator over the cloud's terms endpoints for
    // this gateway.
    static std::unique_ptr<GatewayBrivelCloudTermsCoordinator> make(const Factory& factory);

signals:
    void changed();

private:
    enum class Answer { accept, decline };
    QCoro::Task<bool> send(Answer answer);

    std::shared_ptr<BrvBrivelCloudTermsAPIProtocol> m_api;
    DeviceSource m_device;
    Clock m_clock;
    Accepted m_accepted;
    bool m_showTerms = false;
    QString m_termsText;
    QString m_termsVersion;
    std::optional<QString> m_reasonMessage;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    quint64 m_generation = 0;   // moved on by reset(): replies of an earlier generation are dropped
};
