#include "BrivelAPI/api/UserAPI/BrvUserAPI.h"

#include "BrivelAPI/Common/AsyncHandler.h"
#include "BrivelAPI/Common/BrivelAPI.h"
#include "BrivelAPI/Common/BrvBooleanRequest.h"
#include "BrivelAPI/Common/BrvEmptyRequest.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Common/UrlPath.h"
#include "BrivelAPI/api/UserAPI/BrvBooleanResponse.h"
#include "BrivelAPI/api/UserAPI/BrvUserImportIsAllowedResponse.h"
#include "BrivelAPI/api/UserAPI/BrvUserRequest.h"

namespace {

// The base URL with a fixed path of the library, its slashes kept as separators.
QUrl url(const QString& path)
{
    return UrlPath::appendingPath(NetworkSettings::baseUrl(), path);
}

// "api/user/<id>" followed by the rest, for the stored user; BrvUnknownError when there is none.
QUrl userUrl(const QString& rest = {})
{
    return url(QStringLiteral("api/user/") + QString::number(AsyncHandler::requireUserId()) + rest);
}

template <typename T, typename Record>
QCoro::Task<T> send(BrvHttpMethod method, QUrl address, Record record)
{
    QCoro::Task<T> sent = AsyncHandler::request<T>(method, std::move(address), AsyncHandler::parameters(record));
    co_return co_await std::move(sent);
}

} // namespace

QCoro::Task<BrvUser> BrvUserAPI::getUser()
{
    BrvUser user = co_await send<BrvUser>(BrvHttpMethod::get, userUrl(), BrvUserRequest{});
    BrivelAPI::setFeaturePermissions(user.features);
    co_return user;
}

QCoro::Task<BrvUserSettingsResponse> BrvUserAPI::getUserSettings()
{
    co_return co_await send<BrvUserSettingsResponse>(BrvHttpMethod::get, userUrl(QStringLiteral("/settings")),
                                                     BrvUserRequest{});
}

QCoro::Task<BrvUser> BrvUserAPI::updateUser(BrvUpdateUserRequest request)
{
    BrvUser user = co_await send<BrvUser>(BrvHttpMethod::put, userUrl(), request);
    BrivelAPI::setLoggedInUser(user);
    BrivelAPI::setFeaturePermissions(user.features);
    co_return user;
}

QCoro::Task<> BrvUserAPI::deleteUser()
{
    const std::optional<BrvUser> user = BrivelAPI::loggedInUser();
    if (!user)
        throw BrvUnknownError();   // never report a deletion that was not sent
    co_await send<BrvEmptyResponse>(BrvHttpMethod::deleteMethod,
                                    url(QStringLiteral("api/user/") + QString::number(user->id)), BrvEmptyRequest{});
    BrivelAPI::setLoggedInUser(std::nullopt);
    BrivelAPI::setFeaturePermissions({});
    NetworkSettings::setToken(std::nullopt);
}

QCoro::Task<BrvEmptyResponse> BrvUserAPI::changePassword(BrvPasswordChangeRequest request)
{
    const QUrl address = url(QStringLiteral("api/users/") + QString::number(AsyncHandler::requireUserId())
                             + QStringLiteral("/change-password"));
    co_return co_await send<BrvEmptyResponse>(BrvHttpMethod::post, address, request);
}

QCoro::Task<BrvTokenExpirationResponse> BrvUserAPI::tokenExpiration()
{
    co_return co_await send<BrvTokenExpirationResponse>(
        BrvHttpMethod::get, url(QStringLiteral("api/User/TokenExpiration")), BrvUserRequest{});
}

QCoro::Task<bool> BrvUserAPI::IsImportAllowed()
{
    const BrvUserImportIsAllowedResponse reply = co_await send<BrvUserImportIsAllowedResponse>(
        BrvHttpMethod::get, userUrl(QStringLiteral("/isimportallowed")), BrvEmptyRequest{});
    co_return reply.isImportAllowed;
}

QCoro::Task<bool> BrvUserAPI::IsPatientNotificationsEnabled()
{
    const BrvBooleanResponse reply = co_await send<BrvBooleanResponse>(
        BrvHttpMethod::get, userUrl(QStringLiteral("/ispatientnotificationenabled")), BrvEmptyRequest{});
    co_return reply.value;
}

QCoro::Task<BrvUserSettingsResponse> BrvUserAPI::updateMarketingEmail(bool isEnabled)
{
    co_return co_await send<BrvUserSettingsResponse>(BrvHttpMethod::post, userUrl(QStringLiteral("/marketing_email")),
                                                     BrvBooleanRequest{isEnabled});
}

QCoro::Task<BrvLinkLimitResponse> BrvUserAPI::brivelLinkStorageLimit()
{
    co_return co_await send<BrvLinkLimitResponse>(BrvHttpMethod::get, userUrl(QStringLiteral("/brivellink/storage")),
                                                  BrvEmptyRequest{});
}

QCoro::Task<BrvCloudLimitResponse> BrvUserAPI::brivelCloudStorageLimit()
{
    co_return co_await send<BrvCloudLimitResponse>(BrvHttpMethod::get, userUrl(QStringLiteral("/brivelcloud/storage")),
                                                   BrvEmptyRequest{});
}

QCoro::Task<qint64> BrvUserAPI::unreadNotificationsCount()
{
    co_return co_await send<qint64>(BrvHttpMethod::get, userUrl(QStringLiteral("/unread-notifications-count")),
                                    BrvEmptyRequest{});
}

QCoro::Task<BrvUnreadCountResponse> BrvUserAPI::unreadCount()
{
    co_return co_await send<BrvUnreadCountResponse>(BrvHttpMethod::get, userUrl(QStringLiteral("/unreadcount")),
                                                    BrvEmptyRequest{});
}
