#pragma once

#include "BrivelAPI/Common/BrvEmptyResponse.h"
#include "BrivelAPI/api/UserAPI/BrvCloudLimitResponse.h"
#include "BrivelAPI/api/UserAPI/BrvLinkLimitResponse.h"
#include "BrivelAPI/api/UserAPI/BrvPasswordChangeRequest.h"
#include "BrivelAPI/api/UserAPI/BrvTokenExpirationResponse.h"
#include "BrivelAPI/api/UserAPI/BrvUnreadCountResponse.h"
#include "BrivelAPI/api/UserAPI/BrvUpdateUserRequest.h"
#include "BrivelAPI/api/UserAPI/BrvUser.h"
#include "BrivelAPI/api/UserAPI/BrvUserSettingsResponse.h"

#include <QCoro/QCoroTask>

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
};
