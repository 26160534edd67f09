#pragma once

#include "BrivelAPI/Common/BrvListResponse.h"
#include "BrivelAPI/Common/BrvSearchFilterRequest.h"
#include "BrivelAPI/api/AdminAPI/BrvAdminUserListResponse.h"
#include "BrivelAPI/api/AdminAPI/BrvAdminUserLocationResponse.h"
#include "BrivelAPI/api/UserAPI/BrvUser.h"
#include "BrivelAPI/api/UserAPI/BrvUserRole.h"

#include <QList>

#include <QCoro/QCoroTask>

// The administrators' endpoint families live in BrvAPI::Admin. None checks a permission of its own:
// the stored token goes with every request and the service decides.
namespace BrvAPI::Admin {

// The accounts of the cloud service under <base>/api/admin/users. The changes return the account as
// the service now has it, to the caller only: the signed-in user of the library is not touched.
class Users {
public:
    Users() = delete;

    static QCoro::Task<BrvListResponse<BrvAdminUserListResponse>> list(BrvSearchFilterRequest request);
    // Sends LastHalfAnHour=true or LastHalfAnHour=false, never leaving it out.
    static QCoro::Task<BrvListResponse<BrvAdminUserLocationResponse>> locations(bool lastHalfAnHour);
    static QCoro::Task<BrvListResponse<BrvAdminUserListResponse>> reviewers();
    static QCoro::Task<BrvUser> get(qint64 userId);
    // A bare JSON array, not a page.
    static QCoro::Task<QList<BrvUserRole>> roles();
    static QCoro::Task<BrvUser> updateRole(qint64 userId, qint64 roleId);
    static QCoro::Task<BrvUser> blockUser(qint64 userId);
    static QCoro::Task<BrvUser> unblockUser(qint64 userId);
    static QCoro::Task<BrvUser> allowImport(qint64 userId);
    static QCoro::Task<BrvUser> disallowImport(qint64 userId);
    static QCoro::Task<BrvUser> allowBrivelCloud(qint64 userId);
    static QCoro::Task<BrvUser> disallowBrivelCloud(qint64 userId);
};

} // namespace BrvAPI::Admin
