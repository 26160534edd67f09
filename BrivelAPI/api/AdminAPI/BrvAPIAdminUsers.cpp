/*
 * Builds the administrators' account calls under api/admin/users and hands each to BrvEndpoint.
 * The lists go through the search-filter query encoding, while single-account reads and changes
 * put the user id in the path. The six block, import and cloud switches share one helper that
 * posts to the id plus an action word and decodes the account the service returns.
 */
#include "BrivelAPI/api/AdminAPI/BrvAPIAdminUsers.h"

#include "BrivelAPI/Common/BrvEndpoint.h"
#include "BrivelAPI/api/AdminAPI/BrvUpdateRoleRequest.h"
#include "BrivelAPI/api/AdminAPI/BrvUserLocationFilter.h"
#include "BrivelAPI/api/UserAPI/BrvUserRequest.h"

namespace {

using Method = BrvHttpMethod;

QUrl users(const QStringList& segments = {})
{
    return BrvEndpoint::url(QStringLiteral("api/admin/users"), segments);
}

// One of the changes of an account: POST api/admin/users/<userId>/<word> with the body {}.
QCoro::Task<BrvUser> change(qint64 userId, const QString& word)
{
    // The word is sent exactly as given, in its own case: "allowImport" keeps its capital,
    // "enablebrivelcloud" has none.
    return BrvEndpoint::request<BrvUser>(Method::post, users({BrvEndpoint::segment(userId), word}));
}

} // namespace

namespace BrvAPI::Admin {

QCoro::Task<BrvListResponse<BrvAdminUserListResponse>> Users::list(BrvSearchFilterRequest request)
{
    return BrvEndpoint::request<BrvListResponse<BrvAdminUserListResponse>>(Method::get, users(), std::move(request),
                                                                           AsyncHandler::Encoding::searchFilter);
}

QCoro::Task<BrvListResponse<BrvAdminUserLocationResponse>> Users::locations(bool lastHalfAnHour)
{
    // The search-filter form writes booleans as true and false, the words the service reads here.
    return BrvEndpoint::request<BrvListResponse<BrvAdminUserLocationResponse>>(
        Method::get, users({QStringLiteral("locations")}), BrvUserLocationFilter{lastHalfAnHour},
        AsyncHandler::Encoding::searchFilter);
}

QCoro::Task<BrvListResponse<BrvAdminUserListResponse>> Users::reviewers()
{
    // Reviewers are listed with an empty request, so the caller sets no filter here.
    return BrvEndpoint::request<BrvListResponse<BrvAdminUserListResponse>>(
        Method::get, users({QStringLiteral("reviewers")}), BrvEmptyRequest{}, AsyncHandler::Encoding::searchFilter);
}

QCoro::Task<BrvUser> Users::get(qint64 userId)
{
    // get and roles pass a default BrvUserRequest with the default encoding, unlike the list
    // calls.
    return BrvEndpoint::request<BrvUser>(Method::get, users({BrvEndpoint::segment(userId)}), BrvUserRequest{});
}

QCoro::Task<QList<BrvUserRole>> Users::roles()
{
    return BrvEndpoint::request<QList<BrvUserRole>>(Method::get, users({QStringLiteral("roles")}), BrvUserRequest{});
}

QCoro::Task<BrvUser> Users::updateRole(qint64 userId, qint64 roleId)
{
    // Example: user 5 and role 3 post {"roleId": 3} to api/admin/users/5/role, and the reply is
    // decoded as the updated account.
    return BrvEndpoint::request<BrvUser>(Method::post, users({BrvEndpoint::segment(userId), QStringLiteral("role")}),
                                         BrvUpdateRoleRequest{roleId});
}

QCoro::Task<BrvUser> Users::blockUser(qint64 userId)
{
    return change(userId, QStringLiteral("block"));
}

QCoro::Task<BrvUser> Users::unblockUser(qint64 userId)
{
    return change(userId, QStringLiteral("unblock"));
}

QCoro::Task<BrvUser> Users::allowImport(qint64 userId)
{
    return change(userId, QStringLiteral("allowImport"));
}

QCoro::Task<BrvUser> Users::disallowImport(qint64 userId)
{
    return change(userId, QStringLiteral("disallowImport"));
}

QCoro::Task<BrvUser> Users::allowBrivelCloud(qint64 userId)
{
    // The cloud switches' words are all lower case on the wire, unlike allowImport and
    // disallowImport.
    return change(userId, QStringLiteral("enablebrivelcloud"));
}

QCoro::Task<BrvUser> Users::disallowBrivelCloud(qint64 userId)
{
    return change(userId, QStringLiteral("disablebrivelcloud"));
}

} // namespace BrvAPI::Admin
