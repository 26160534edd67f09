#pragma once

#include "BrivelGateway/App/PollingSchedule.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

// How much of the signed-in account's Brivel Cloud storage is used: asks the cloud once a view
// asks, then every interval, and whenever a view triggers a refresh. One request at a time: a
// refresh asked while one runs is dropped. With nobody signed in the figures are zero and the cloud
// is not asked; a failed request keeps the last figures and records the error. Each card makes its
// own. Lives on the GUI thread; a request under way when the object is destroyed ends without
// touching it.
class BrivelCloudStorageLimitViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(double allowanceInKb READ allowanceInKb NOTIFY changed)
    Q_PROPERTY(double usedInKb READ usedInKb NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY changed)

public:
    // Both in kilobytes, as the cloud reports them.
    struct StorageUsage {
        double allowanceInKb = 0;
        double usedInKb = 0;
        bool operator==(const StorageUsage&) const = default;
    };

    static constexpr std::chrono::milliseconds defaultPollInterval = std::chrono::seconds(60);

    explicit BrivelCloudStorageLimitViewModel(QObject* parent = nullptr);

    const StorageUsage& storageUsage() const { return m_storageUsage; }
    double allowanceInKb() const { return m_storageUsage.allowanceInKb; }
    double usedInKb() const { return m_storageUsage.usedInKb; }
    // A storage request is in flight.
    bool isLoading() const { return m_isLoading; }
    // The text of the last failed request; none after a good one.
    const std::optional<QString>& lastError() const { return m_lastError; }
    QString lastErrorText() const { return m_lastError.value_or(QString()); }

    // Refreshes now and then every interval after the previous refresh ended, for as long as the
    // object lives; a second call changes nothing.
    void startPolling(std::chrono::milliseconds interval = defaultPollInterval);
    // Never throws; nothing while a refresh runs.
    QCoro::Task<> refresh();

signals:
    void changed();

private:
    StorageUsage m_storageUsage;
    bool m_isLoading = false;
    bool m_refreshRunning = false;   // from the token read on, so triggers at once make one request
    std::optional<QString> m_lastError;
    PollingSchedule m_polling;
};
