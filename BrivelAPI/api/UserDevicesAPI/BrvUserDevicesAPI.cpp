/*
 * Builds each device call's address from the stored user id and hands the request to AsyncHandler,
 * which sends it and decodes the reply into the type each method names. Every method builds its
 * task before awaiting it, so the URL is built first. The user-id check therefore runs before
 * AsyncHandler::request is called.
 */
#include "BrivelAPI/api/UserDevicesAPI/BrvUserDevicesAPI.h"

#include "BrivelAPI/Common/AsyncHandler.h"
#include "BrivelAPI/Common/BrvEmptyRequest.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Common/UrlPath.h"

BrvUserDevicesAPI::BrvUserDevicesAPI() : m_apiPath(QStringLiteral("api/users")) {}

// With no id the address names the whole collection, <base>/api/users/<user>/devices, which
// listing and creating use. With id 7 it becomes .../devices/7. requireUserId throws when no user
// id is stored, so nothing is sent then.
QUrl BrvUserDevicesAPI::devicesUrl(std::optional<qint64> deviceId) const
{
    QStringList segments{QString::number(AsyncHandler::requireUserId()), QStringLiteral("devices")};
    if (deviceId)
        segments << QString::number(*deviceId);
    return UrlPath::appendingPathComponents(UrlPath::appendingPath(NetworkSettings::baseUrl(), m_apiPath), segments);
}

QCoro::Task<QList<BrvUserDevice>> BrvUserDevicesAPI::getAllDevices()
{
    QCoro::Task<QList<BrvUserDevice>> sent = AsyncHandler::request<QList<BrvUserDevice>>(
        BrvHttpMethod::get, devicesUrl(), AsyncHandler::parameters(BrvEmptyRequest{}));
    co_return co_await std::move(sent);
}

QCoro::Task<BrvUserDevice> BrvUserDevicesAPI::getDevice(qint64 deviceId)
{
    QCoro::Task<BrvUserDevice> sent = AsyncHandler::request<BrvUserDevice>(
        BrvHttpMethod::get, devicesUrl(deviceId), AsyncHandler::parameters(BrvEmptyRequest{}));
    co_return co_await std::move(sent);
}

QCoro::Task<BrvUserDevice> BrvUserDevicesAPI::createDevice(BrvUserDevice device)
{
    QCoro::Task<BrvUserDevice> sent =
        AsyncHandler::request<BrvUserDevice>(BrvHttpMethod::post, devicesUrl(), AsyncHandler::parameters(device));
    co_return co_await std::move(sent);
}

QCoro::Task<BrvUserDevice> BrvUserDevicesAPI::updateDevice(qint64 deviceId, BrvUserDevice device)
{
    QCoro::Task<BrvUserDevice> sent = AsyncHandler::request<BrvUserDevice>(
        BrvHttpMethod::put, devicesUrl(deviceId), AsyncHandler::parameters(device));
    co_return co_await std::move(sent);
}

// The reply is decoded as BrvEmptyResponse only so that a failure still throws; the decoded value
// is dropped.
QCoro::Task<> BrvUserDevicesAPI::deleteDevice(qint64 deviceId)
{
    QCoro::Task<BrvEmptyResponse> sent = AsyncHandler::request<BrvEmptyResponse>(
        BrvHttpMethod::deleteMethod, devicesUrl(deviceId), AsyncHandler::parameters(BrvEmptyRequest{}));
    co_await std::move(sent);
}
