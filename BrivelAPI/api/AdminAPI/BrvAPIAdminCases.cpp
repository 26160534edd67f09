/*
 * Builds the administrators' case-review calls under api/admin/cases, each a URL plus an optional
 * JSON body handed to BrvEndpoint. Case ids go in the path as their own segment, and the status
 * and reviewer id travel in small request records whose toJson gives the body. The listing calls
 * decode a page of cases, while the calls that change a case return no value.
 */
#include "BrivelAPI/api/AdminAPI/BrvAPIAdminCases.h"

#include "BrivelAPI/Common/BrvEndpoint.h"
#include "BrivelAPI/api/AdminAPI/BrvAdminCaseAssignRequest.h"
#include "BrivelAPI/api/AdminAPI/BrvChangeReviewStateRequest.h"

namespace {

using Method = BrvHttpMethod;

QUrl cases(const QStringList& segments = {})
{
    return BrvEndpoint::url(QStringLiteral("api/admin/cases"), segments);
}

} // namespace

namespace BrvAPI::Admin {

QCoro::Task<BrvListResponse<BrvCaseListResponse>> Cases::list()
{
    return BrvEndpoint::request<BrvListResponse<BrvCaseListResponse>>(Method::get, cases());
}

QCoro::Task<BrvListResponse<BrvCaseListResponse>> Cases::assignedList()
{
    return BrvEndpoint::request<BrvListResponse<BrvCaseListResponse>>(Method::get, cases({QStringLiteral("assigned")}));
}

QCoro::Task<> Cases::updateStatus(qint64 caseId, BrvCaseReviewStatus status)
{
    // Example: case 7 posts {"reviewStatus": ...} to api/admin/cases/7/state.
    return BrvEndpoint::command(Method::post, cases({BrvEndpoint::segment(caseId), QStringLiteral("state")}),
                                BrvChangeReviewStateRequest{status});
}

QCoro::Task<> Cases::sendForReview(qint64 caseId)
{
    return BrvEndpoint::command(Method::post, cases({BrvEndpoint::segment(caseId), QStringLiteral("sendreview")}));
}

QCoro::Task<> Cases::assign(qint64 caseId, qint64 userId)
{
    return BrvEndpoint::command(Method::post, cases({BrvEndpoint::segment(caseId), QStringLiteral("assign")}),
                                BrvAdminCaseAssignRequest{userId});
}

QCoro::Task<> Cases::deleteReviewer(qint64 caseId)
{
    // Same path as assign; only the DELETE method tells the two apart.
    return BrvEndpoint::unreadReply(Method::deleteMethod,
                                    cases({BrvEndpoint::segment(caseId), QStringLiteral("assign")}));
}

} // namespace BrvAPI::Admin
