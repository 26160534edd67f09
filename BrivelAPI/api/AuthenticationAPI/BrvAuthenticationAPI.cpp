/*
 * Sends registration, sign-in and sign-out requests through AsyncHandler to paths under the
 * configured base URL, and keeps the keyring and push channel in step with the session. Sign-in
 * stores the credentials on the keychain's worker pool and only then starts the channel; sign-out
 * clears them there before stopping it. Because storing and clearing run on a worker, each
 * coroutine resumes only after that worker job finishes.
 */
#include "BrivelAPI/api/AuthenticationAPI/BrvAuthenticationAPI.h"

#include "BrivelAPI/Common/AsyncHandler.h"
#include "BrivelAPI/Common/BrivelAPI.h"
#include "BrivelAPI/Common/BrvEmptyRequest.h"
#include "BrivelAPI/Common/BrvKeychain.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Common/UrlPath.h"
#include "BrivelAPI/Websocket/BrvWebSocketManager.h"
#include "BrivelAPI/api/AuthenticationAPI/BrvAuthenticationAPIProtocol.h"

#include "KorUtils/Concurrency/RunOnWorker.h"
#include "KorUtils/Log.h"

// Fails the build if the class stops meeting BrvAuthenticationAPIProtocol.
static_assert(BrvAuthenticationAPIProtocol<BrvAuthenticationAPI>);

namespace {

QUrl url(const QString& path)
{
    return UrlPath::appendingPath(NetworkSettings::baseUrl(), path);
}

// Stores both credentials or neither: when the user id cannot be stored, the earlier token is put back.
void storeCredentials(const BrvLoginResponse& reply)
{
    // Kept as an optional, so an account with no earlier token is restored to having none.
    const std::optional<QString> previousToken = NetworkSettings::token();
    NetworkSettings::setToken(reply.bearer);
    try {
        NetworkSettings::setUserId(reply.userId);
    } catch (const BrvKeychainError&) {
        try {
            NetworkSettings::setToken(previousToken);
        } catch (const BrvKeychainError& restoreError) {
            Log::error(restoreError);
        }
        // Rethrows the user-id error, not any restore error; a restore error is only logged.
        throw;
    }
}

} // namespace

QCoro::Task<BrvEmptyResponse> BrvAuthenticationAPI::registerUser(BrvRegistrationRequest request)
{
    const QJsonObject parameters = AsyncHandler::parameters(request);
    QCoro::Task<BrvEmptyResponse> sent = AsyncHandler::request<BrvEmptyResponse>(
        BrvHttpMethod::post, url(QStringLiteral("api/registration")), parameters);
    co_return co_await std::move(sent);
}

QCoro::Task<BrvEmptyResponse> BrvAuthenticationAPI::registerToOrlunMD(BrvRegistrationRequest request)
{
    const QJsonObject parameters = AsyncHandler::parameters(request);
    QCoro::Task<BrvEmptyResponse> sent = AsyncHandler::request<BrvEmptyResponse>(
        BrvHttpMethod::post, url(QStringLiteral("api/registration/registerToOrlunMD")), parameters);
    co_return co_await std::move(sent);
}

QCoro::Task<BrvLoginResponse> BrvAuthenticationAPI::login(BrvLoginRequest request)
{
    const QJsonObject parameters = AsyncHandler::parameters(request);
    QCoro::Task<BrvLoginResponse> sent = AsyncHandler::request<BrvLoginResponse>(
        BrvHttpMethod::post, url(QStringLiteral("api/authentication/login")), parameters);
    const BrvLoginResponse reply = co_await std::move(sent);
    // The keyring may take long to answer; the GUI thread goes on meanwhile.
    auto store = [reply] { storeCredentials(reply); };
    // Awaits the worker job. A BrvKeychainError from storeCredentials surfaces here and ends the
    // sign-in before the channel starts.
    co_await runOnWorker(BrvKeychain::shared().callerPool(), std::move(store));
    BrivelAPI::webSocketManager()->start();
    co_return reply;
}

QCoro::Task<BrvEmptyResponse> BrvAuthenticationAPI::logout()
{
    QCoro::Task<BrvEmptyResponse> sent =
        AsyncHandler::request<BrvEmptyResponse>(BrvHttpMethod::post, url(QStringLiteral("api/authentication/logout")),
                                                AsyncHandler::parameters(BrvEmptyRequest{}));
    // If the logout request fails, the coroutine throws here, and the credentials and channel stay
    // as they were.
    const BrvEmptyResponse reply = co_await std::move(sent);
    // Cleared before the channel closes, so that nothing reconnects it, and off the GUI thread; a
    // keyring failure is reported after the channel is closed.
    auto clearCredentials = [] {
        std::optional<BrvKeychainError> failure;
        // Each clear runs even if the one before it threw.
        for (const auto& clear : {+[] { NetworkSettings::setToken(std::nullopt); },
                                  +[] { NetworkSettings::setUserId(std::nullopt); }}) {
            try {
                clear();
            } catch (const BrvKeychainError& error) {
                // A later failure overwrites an earlier one, so the user-id error is the one
                // reported when both fail.
                failure = error;
            }
        }
        return failure;
    };
    const std::optional<BrvKeychainError> failure =
        co_await runOnWorker(BrvKeychain::shared().callerPool(), std::move(clearCredentials));
    BrivelAPI::webSocketManager()->stop();
    if (failure)
        throw *failure;
    co_return reply;
}
