#pragma once

#include "BrivelAPI/api/UserDevicesAPI/BrvUserDevicesAPIProtocol.h"

#include <QString>

// The signed-in user's devices under <base>/api/users/<user id>/devices. Every call throws
// BrvUnknownError, sending nothing, when no user id is stored; other failures are those of every
// JSON endpoint (AsyncHandler). Nothing is stored or published.
class BrvUserDevicesAPI : public BrvUserDevicesAPIProtocol {
public:
    BrvUserDevicesAPI();

    QCoro::Task<QList<BrvUserDevice>> getAllDevices() override;
    QCoro::Task<BrvUserDevice> getDevice(qint64 deviceId) override;
    // Sends the whole record, its id included.
    QCoro::Task<BrvUserDevice> createDevice(BrvUserDevice device) override;
    // The entry named by deviceId, whatever the record's id holds.
    QCoro::Task<BrvUserDevice> updateDevice(qint64 deviceId, BrvUserDevice device) override;
    QCoro::Task<> deleteDevice(qint64 deviceId) override;

private:
    QUrl devicesUrl(std::optional<qint64> deviceId = std::nullopt) const;   // throws BrvUnknownError

    const QString m_apiPath;
};
