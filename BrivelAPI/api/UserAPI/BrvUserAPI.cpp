/*
 * Sends the signed-in user's account requests as QCoro coroutines. Each method builds an address
 * from NetworkSettings::baseUrl() and a path. Most pass their request record through send(), which
 * turns it into parameters with AsyncHandler::parameters and awaits AsyncHandler::request for the
 * reply type; the avatar calls use AsyncHandler::upload and requestEmpty instead. Addresses that
 * hold the user id take it from AsyncHandler::requireUserId() while they are built, so that throw
 * comes before any request. BrivelAPI's signed-in user, its feature permissions and
 * NetworkSettings' token are written only after the awaited reply returns; workplace changes then
 * reload the user.
 */
#include "BrivelAPI/api/UserAPI/BrvUserAPI.h"

#include "BrivelAPI/Common/AsyncHandler.h"
#include "BrivelAPI/Common/BrivelAPI.h"
#include "BrivelAPI/Common/BrvBooleanRequest.h"
#include "BrivelAPI/Common/BrvEmptyRequest.h"
#include "BrivelAPI/Common/BrvMultipartFormData.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Common/UrlPath.h"
#include "BrivelAPI/api/UserAPI/BrvBooleanResponse.h"
#include "BrivelAPI/api/UserAPI/BrvUserImportIsAllowedResponse.h"
#include "BrivelAPI/api/UserAPI/BrvUserRequest.h"

#include "KorUtils/Log.h"

namespace {

// The base URL with a fixed path of the library, its slashes kept as separators.
QUrl libraryUrl(const QString& path)
{
    return UrlPath::appendingPath(NetworkSettings::baseUrl(), path);
}

// "api/user/<id>" followed by the rest, for the stored user; BrvUnknownError when there is none.
QUrl userUrl(const QString& rest = {})
{
    // The rest is appended as plain text, so it must start with a slash: for id 42, "/settings"
    // gives api/user/42/settings, whereas "settings" would give api/user/42settings.
    return libraryUrl(QStringLiteral("api/user/") + QString::number(AsyncHandler::requireUserId()) + rest);
}

// "api/user/<id>/workplace" and the workplace's id when one is given, for the stored user; the id is
// sent as its own path segment.
QUrl workplaceUrl(std::optional<qint64> workplaceId = std::nullopt, const QStringList& rest = {})
{
    // For user 42, workplaceUrl(7, {"avatar"}) yields the segments 42, workplace, 7 and avatar
    // after api/user; with no id and no rest it yields only 42 and workplace, which is the address
    // createWorkplace posts to.
    QStringList segments{QString::number(AsyncHandler::requireUserId()), QStringLiteral("workplace")};
    if (workplaceId)
        segments << QString::number(*workplaceId);
    return UrlPath::appendingPathComponents(libraryUrl(QStringLiteral("api/user")), segments + rest);
}

// The id that names an existing workplace; BrvUnknownError when it has none.
qint64 requireWorkplaceId(const BrvUserWorkplace& workplace)
{
    // Called while the address is built and before send(), so a workplace without an id never
    // reaches the service.
    if (!workplace.id)
        throw BrvUnknownError();
    return *workplace.id;
}

// After a change of a workplace: the user as the service now has it becomes the signed-in one.
QCoro::Task<> reloadLoggedInUser()
{
    // getUser() has already replaced the feature permissions by the time this line runs; if it
    // throws, the signed-in user is not touched.
    BrvUser user = co_await BrvUserAPI::getUser();
    BrivelAPI::setLoggedInUser(std::move(user));
}

// T is the reply type handed to AsyncHandler::request; Record is any request record that
// AsyncHandler::parameters accepts, taken by value.
template <typename T, typename Record>
QCoro::Task<T> send(BrvHttpMethod method, QUrl address, Record record)
{
    // The task is created from the record's parameters and then awaited, and its result is passed
    // on unchanged.
    QCoro::Task<T> sent = AsyncHandler::request<T>(method, std::move(address), AsyncHandler::parameters(record));
    co_return co_await std::move(sent);
}

} // namespace

QCoro::Task<BrvUser> BrvUserAPI::getUser()
{
    // BrvUserRequest{} has no fields, so this GET carries no parameters.
    BrvUser user = co_await send<BrvUser>(BrvHttpMethod::get, userUrl(), BrvUserRequest{});
    // Every fetched user refreshes the permissions, but only updateUser() and reloadLoggedInUser()
    // also make that user the signed-in one.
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
    // Copied rather than moved, because the same user is still read on the next line and returned.
    BrivelAPI::setLoggedInUser(user);
    BrivelAPI::setFeaturePermissions(user.features);
    co_return user;
}

QCoro::Task<> BrvUserAPI::deleteUser()
{
    // Takes the signed-in user's own id rather than AsyncHandler::requireUserId(), so the address
    // names the very account that is cleared afterwards.
    const std::optional<BrvUser> user = BrivelAPI::loggedInUser();
    if (!user)
        throw BrvUnknownError();   // never report a deletion that was not sent
    co_await send<BrvEmptyResponse>(BrvHttpMethod::deleteMethod,
                                    libraryUrl(QStringLiteral("api/user/") + QString::number(user->id)), BrvEmptyRequest{});
    // Reached only after the DELETE returned; if the request throws, the user, the permissions and
    // the token stay in place.
    BrivelAPI::setLoggedInUser(std::nullopt);
    BrivelAPI::setFeaturePermissions({});
    NetworkSettings::setToken(std::nullopt);
}

QCoro::Task<BrvEmptyResponse> BrvUserAPI::changePassword(BrvPasswordChangeRequest request)
{
    // The path is under api/users, in the plural, so userUrl() cannot build it; the user id is
    // still required and checked before sending.
    const QUrl address = libraryUrl(QStringLiteral("api/users/") + QString::number(AsyncHandler::requireUserId())
                             + QStringLiteral("/change-password"));
    co_return co_await send<BrvEmptyResponse>(BrvHttpMethod::post, address, request);
}

QCoro::Task<BrvTokenExpirationResponse> BrvUserAPI::tokenExpiration()
{
    co_return co_await send<BrvTokenExpirationResponse>(
        BrvHttpMethod::get, libraryUrl(QStringLiteral("api/User/TokenExpiration")), BrvUserRequest{});
}

QCoro::Task<bool> BrvUserAPI::IsImportAllowed()
{
    // Only the isImportAllowed field of the reply is passed on.
    const BrvUserImportIsAllowedResponse reply = co_await send<BrvUserImportIsAllowedResponse>(
        BrvHttpMethod::get, userUrl(QStringLiteral("/isimportallowed")), BrvEmptyRequest{});
    co_return reply.isImportAllowed;
}

QCoro::Task<bool> BrvUserAPI::IsPatientNotificationsEnabled()
{
    // The reply is a BrvBooleanResponse, and only its value field is returned.
    const BrvBooleanResponse reply = co_await send<BrvBooleanResponse>(
        BrvHttpMethod::get, userUrl(QStringLiteral("/ispatientnotificationenabled")), BrvEmptyRequest{});
    co_return reply.value;
}

QCoro::Task<BrvUserSettingsResponse> BrvUserAPI::updateMarketingEmail(bool isEnabled)
{
    // The new flag travels in a BrvBooleanRequest, and the reply is a settings record rather than
    // a boolean.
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
    // The reply is read directly as a qint64 with no wrapper record, unlike unreadCount().
    co_return co_await send<qint64>(BrvHttpMethod::get, userUrl(QStringLiteral("/unread-notifications-count")),
                                    BrvEmptyRequest{});
}

QCoro::Task<BrvUnreadCountResponse> BrvUserAPI::unreadCount()
{
    co_return co_await send<BrvUnreadCountResponse>(BrvHttpMethod::get, userUrl(QStringLiteral("/unreadcount")),
                                                    BrvEmptyRequest{});
}

QCoro::Task<BrvEmptyResponse> BrvUserAPI::resetPassword(BrvPasswordResetRequest request)
{
    co_return co_await send<BrvEmptyResponse>(BrvHttpMethod::post, libraryUrl(QStringLiteral("api/users/reset-password")),
                                              request);
}

QCoro::Task<BrvEmptyResponse> BrvUserAPI::sendEmailConfirmationCode(BrvSendEmailConfirmationCodeRequest request)
{
    co_return co_await send<BrvEmptyResponse>(BrvHttpMethod::post,
                                              libraryUrl(QStringLiteral("api/verifications/send-email-code")), request);
}

QCoro::Task<BrvEmptyResponse> BrvUserAPI::sendResetPasswordConfirmationCode(BrvSendPasswordResetCodeRequest request)
{
    co_return co_await send<BrvEmptyResponse>(
        BrvHttpMethod::post, libraryUrl(QStringLiteral("api/users/send-reset-password-confirmation-code")), request);
}

QCoro::Task<BrvEmptyResponse> BrvUserAPI::sendPhoneConfirmationCode(BrvSendPhoneConfirmationCodeRequest request)
{
    co_return co_await send<BrvEmptyResponse>(BrvHttpMethod::post,
                                              libraryUrl(QStringLiteral("api/verifications/send-sms-code")), request);
}

QCoro::Task<BrvEmptyResponse> BrvUserAPI::sendVerificationCodes(BrvSendConfirmationCodeRequest request)
{
    co_return co_await send<BrvEmptyResponse>(
        BrvHttpMethod::post, libraryUrl(QStringLiteral("api/verifications/send-verification-codes")), request);
}

QCoro::Task<BrvEmptyResponse> BrvUserAPI::verifyEmailConfirmationCode(BrvVerifyEmailCodeRequest request)
{
    co_return co_await send<BrvEmptyResponse>(
        BrvHttpMethod::post, libraryUrl(QStringLiteral("api/users/verify-email-confirmation-code")), request);
}

QCoro::Task<BrvEmptyResponse> BrvUserAPI::verifyConfirmationCode(BrvVerifyConfirmationCodeRequest request)
{
    co_return co_await send<BrvEmptyResponse>(BrvHttpMethod::post,
                                              libraryUrl(QStringLiteral("api/users/verify-confirmation-codes")), request);
}

QCoro::Task<BrvEmptyResponse> BrvUserAPI::sendMigrationVerificationCode(BrvSendConfirmationCodeRequest request)
{
    co_return co_await send<BrvEmptyResponse>(
        BrvHttpMethod::post, libraryUrl(QStringLiteral("api/userMigrations/send-confirmation-code")), request);
}

QCoro::Task<BrvUser> BrvUserAPI::firebaseMigration(BrvFirebaseMigrationRequest request)
{
    co_return co_await send<BrvUser>(BrvHttpMethod::post, libraryUrl(QStringLiteral("api/firebaseMigrations")), request);
}

QCoro::Task<BrvEmptyResponse> BrvUserAPI::checkEmail(BrvCheckEmailRequest request)
{
    co_return co_await send<BrvEmptyResponse>(BrvHttpMethod::post, libraryUrl(QStringLiteral("api/Registration/check-email")),
                                              request);
}

QCoro::Task<BrvUserWorkplace> BrvUserAPI::createWorkplace(BrvUserWorkplace request)
{
    // The returned workplace is the one from this reply, not the copy inside the reloaded user.
    BrvUserWorkplace created = co_await send<BrvUserWorkplace>(BrvHttpMethod::post, workplaceUrl(), request);
    // If this reload throws, the workplace already exists on the service, but the caller receives
    // the error instead of the created record.
    co_await reloadLoggedInUser();
    co_return created;
}

QCoro::Task<BrvUserWorkplace> BrvUserAPI::updateWorkplace(BrvUserWorkplace request)
{
    // Both the workplace id check and the user id check run here, before the PUT is sent.
    const QUrl address = workplaceUrl(requireWorkplaceId(request));
    BrvUserWorkplace updated = co_await send<BrvUserWorkplace>(BrvHttpMethod::put, address, request);
    co_await reloadLoggedInUser();
    co_return updated;
}

QCoro::Task<> BrvUserAPI::deleteWorkplace(BrvUserWorkplace request)
{
    const QUrl address = workplaceUrl(requireWorkplaceId(request));
    // The whole workplace record is also sent as parameters of the DELETE.
    co_await send<BrvEmptyResponse>(BrvHttpMethod::deleteMethod, address, request);
    co_await reloadLoggedInUser();
}

QCoro::Task<> BrvUserAPI::updateWorkplaceAvatar(qint64 workplaceId, QString libraryUrl, BrvProgressCallback progress,
                                                std::optional<BrvCancellationToken> cancellation)
{
    // Inside this method, libraryUrl is the QString parameter holding the file location, not the
    // helper function; workplaceUrl() still calls the helper.
    const QUrl address = workplaceUrl(workplaceId, {QStringLiteral("avatar")});
    BrvMultipartFormData form;
    form.appendFile(QStringLiteral("file"), libraryUrl, BrvMultipartFormData::Extension::optional);
    // Checked right after the file is added, so a file the form could not take stops the call
    // before any request.
    if (form.failure()) {
        Log::d(QStringLiteral("The workplace image was not sent."));
        throw BrvUnknownError();
    }
    BrvHttpRequest upload;
    upload.method = BrvHttpMethod::post;
    upload.url = address;
    // Starts from the headers the library builds for a JSON media type; the form's own
    // Content-Type is inserted afterwards.
    upload.headers = AsyncHandler::headers(AsyncHandler::jsonMediaType());
    upload.headers.insert(QStringLiteral("Content-Type"), form.contentType());
    upload.body = form.body();
    QCoro::Task<BrvEmptyResponse> sent =
        AsyncHandler::upload<BrvEmptyResponse>(std::move(upload), std::move(progress), std::move(cancellation));
    co_await std::move(sent);
    // Reached only once the upload task has completed without throwing.
    co_await reloadLoggedInUser();
}

QCoro::Task<> BrvUserAPI::deleteWorkplaceAvatar(qint64 workplaceId)
{
    // requestEmpty returns QCoro::Task<> and takes no reply type, unlike send().
    QCoro::Task<> sent = AsyncHandler::requestEmpty(BrvHttpMethod::deleteMethod,
                                                    workplaceUrl(workplaceId, {QStringLiteral("avatar")}),
                                                    AsyncHandler::parameters(BrvEmptyRequest{}));
    co_await std::move(sent);
    co_await reloadLoggedInUser();
}
