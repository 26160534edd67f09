#pragma once

#include "BrivelAPI/Common/BrvEmptyResponse.h"
#include "BrivelAPI/Common/BrvHttpRequest.h"
#include "BrivelAPI/api/UserAPI/BrvCheckEmailRequest.h"
#include "BrivelAPI/api/UserAPI/BrvCloudLimitResponse.h"
#include "BrivelAPI/api/UserAPI/BrvFirebaseMigrationRequest.h"
#include "BrivelAPI/api/UserAPI/BrvLinkLimitResponse.h"
#include "BrivelAPI/api/UserAPI/BrvPasswordChangeRequest.h"
#include "BrivelAPI/api/UserAPI/BrvPasswordResetRequest.h"
#include "BrivelAPI/api/UserAPI/BrvSendConfirmationCodeRequest.h"
#include "BrivelAPI/api/UserAPI/BrvSendEmailConfirmationCodeRequest.h"
#include "BrivelAPI/api/UserAPI/BrvSendPasswordResetCodeRequest.h"
#include "BrivelAPI/api/UserAPI/BrvSendPhoneConfirmationCodeRequest.h"
#include "BrivelAPI/api/UserAPI/BrvTokenExpirationResponse.h"
#include "BrivelAPI/api/UserAPI/BrvUnreadCountResponse.h"
#include "BrivelAPI/api/UserAPI/BrvUpdateUserRequest.h"
#include "BrivelAPI/api/UserAPI/BrvUser.h"
#include "BrivelAPI/api/UserAPI/BrvUserSettingsResponse.h"
#include "BrivelAPI/api/UserAPI/BrvUserWorkplace.h"
#include "BrivelAPI/api/UserAPI/BrvVerifyConfirmationCodeRequest.h"
#include "BrivelAPI/api/UserAPI/BrvVerifyEmailCodeRequest.h"

#include <QCoro/QCoroTask>

#include <concepts>

// The signed-in user's account. Every call but tokenExpiration() and deleteUser() addresses the
// stored user id and throws BrvUnknownError, sending nothing, when none is stored. Effects on the
// library's account state (BrivelAPI) are applied only after a successful reply.
class BrvUserAPI {
public:
    BrvUserAPI() = default;

    // Also replaces BrivelAPI::featurePermissions with the user's features.
    static QCoro::Task<BrvUser> getUser();
    static QCoro::Task<BrvUserSettingsResponse> getUserSettings();
    // Also replaces BrivelAPI::loggedInUser with the reply, then the feature permissions.
    static QCoro::Task<BrvUser> updateUser(BrvUpdateUserRequest request);
    // Deletes the account of BrivelAPI::loggedInUser (BrvUnknownError when there is none), then
    // clears that user, the feature permissions and the stored token; the user id and the push
    // channel stay.
    static QCoro::Task<> deleteUser();
    static QCoro::Task<BrvEmptyResponse> changePassword(BrvPasswordChangeRequest request);
    // Needs no user id; fails with the server's error body when the token is refused.
    static QCoro::Task<BrvTokenExpirationResponse> tokenExpiration();
    static QCoro::Task<bool> IsImportAllowed();
    static QCoro::Task<bool> IsPatientNotificationsEnabled();
    static QCoro::Task<BrvUserSettingsResponse> updateMarketingEmail(bool isEnabled);
    static QCoro::Task<BrvLinkLimitResponse> brivelLinkStorageLimit();
    static QCoro::Task<BrvCloudLimitResponse> brivelCloudStorageLimit();
    static QCoro::Task<qint64> unreadNotificationsCount();
    static QCoro::Task<BrvUnreadCountResponse> unreadCount();

    // The exchanges of a user who is not signed in: each posts its record to its fixed path, with or
    // without stored credentials, and changes nothing stored. firebaseMigration() returns the moved
    // account without signing it in.
    static QCoro::Task<BrvEmptyResponse> resetPassword(BrvPasswordResetRequest request);
    static QCoro::Task<BrvEmptyResponse> sendEmailConfirmationCode(BrvSendEmailConfirmationCodeRequest request);
    static QCoro::Task<BrvEmptyResponse> sendResetPasswordConfirmationCode(BrvSendPasswordResetCodeRequest request);
    static QCoro::Task<BrvEmptyResponse> sendPhoneConfirmationCode(BrvSendPhoneConfirmationCodeRequest request);
    static QCoro::Task<BrvEmptyResponse> sendVerificationCodes(BrvSendConfirmationCodeRequest request);
    static QCoro::Task<BrvEmptyResponse> verifyEmailConfirmationCode(BrvVerifyEmailCodeRequest request);
    static QCoro::Task<BrvEmptyResponse> verifyConfirmationCode(BrvVerifyConfirmationCodeRequest request);
    static QCoro::Task<BrvEmptyResponse> sendMigrationVerificationCode(BrvSendConfirmationCodeRequest request);
    static QCoro::Task<BrvUser> firebaseMigration(BrvFirebaseMigrationRequest request);
    static QCoro::Task<BrvEmptyResponse> checkEmail(BrvCheckEmailRequest request);

    // The user's workplaces under api/user/<user id>/workplace. After a change the service accepted,
    // the user is loaded again (getUser()) and becomes BrivelAPI::loggedInUser; a failed reload is
    // thrown and leaves the signed-in user as it was. updateWorkplace() and deleteWorkplace() need
    // the workplace's id: without it, as without a stored user id, BrvUnknownError and nothing sent.
    static QCoro::Task<BrvUserWorkplace> createWorkplace(BrvUserWorkplace request);
    static QCoro::Task<BrvUserWorkplace> updateWorkplace(BrvUserWorkplace request);
    static QCoro::Task<> deleteWorkplace(BrvUserWorkplace request);
    // Uploads the image file as the form part "file" (its media type by its extension, else
    // "application/octet-stream"), streamed from disk; progress on the GUI thread; cancellation stops
    // it, with no reload. A file that cannot be read throws BrvUnknownError before anything is sent.
    static QCoro::Task<> updateWorkplaceAvatar(qint64 workplaceId, QString url, BrvProgressCallback progress,
                                               std::optional<BrvCancellationToken> cancellation = std::nullopt);
    // Succeeds on any reply that passes validation, whatever its body; a refusal is the client's error.
    static QCoro::Task<> deleteWorkplaceAvatar(qint64 workplaceId);
};

// What a user endpoint family offers, as class-level operations (BrvUserAPI is one).
template <typename T>
concept BrvUserAPIProtool = requires(BrvUpdateUserRequest update, BrvUserWorkplace workplace, qint64 id, QString url,
                                     BrvProgressCallback progress) {
    { T::getUser() } -> std::same_as<QCoro::Task<BrvUser>>;
    { T::updateUser(update) } -> std::same_as<QCoro::Task<BrvUser>>;
    { T::updateWorkplace(workplace) } -> std::same_as<QCoro::Task<BrvUserWorkplace>>;
    { T::createWorkplace(workplace) } -> std::same_as<QCoro::Task<BrvUserWorkplace>>;
    { T::brivelLinkStorageLimit() } -> std::same_as<QCoro::Task<BrvLinkLimitResponse>>;
    { T::brivelCloudStorageLimit() } -> std::same_as<QCoro::Task<BrvCloudLimitResponse>>;
    { T::updateWorkplaceAvatar(id, url, progress) } -> std::same_as<QCoro::Task<>>;
    { T::deleteWorkplaceAvatar(id) } -> std::same_as<QCoro::Task<>>;
    { T::deleteWorkplace(workplace) } -> std::same_as<QCoro::Task<>>;
    { T::unreadCount() } -> std::same_as<QCoro::Task<BrvUnreadCountResponse>>;
};
static_assert(BrvUserAPIProtool<BrvUserAPI>);
