#pragma once

#include "BrivelAPI/api/UserDevicesAPI/BrvUserDevice.h"

#include <QList>

#include <QCoro/QCoroTask>

// The signed-in user's list of devices, so that callers can hold another implementation in its place.
class BrvUserDevicesAPIProtocol {
public:
    virtual ~BrvUserDevicesAPIProtocol() = default;

    virtual QCoro::Task<QList<BrvUserDevice>> getAllDevices() = 0;
    virtual QCoro::Task<BrvUserDevice> getDevice(qint64 deviceId) = 0;
    virtual QCoro::Task<BrvUserDevice> createDevice(BrvUserDevice device) = 0;
    virtual QCoro::Task<BrvUserDevice> updateDevice(qint64 deviceId, BrvUserDevice device) = 0;
    virtual QCoro::Task<> deleteDevice(qint64 deviceId) = 0;
};
