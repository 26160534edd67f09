/*
 * Builds the administrators' bug-report calls as URLs under api/admin/bugreport and hands each to
 * BrvEndpoint, which sends it and decodes the reply. The report id becomes its own path segment,
 * ahead of the action word.
 */
#include "BrivelAPI/api/AdminAPI/BrvAPIAdminBugReports.h"

#include "BrivelAPI/Common/BrvEndpoint.h"

namespace {

using Method = BrvHttpMethod;

// With no segments the URL is the collection itself, as list uses it.
QUrl reports(const QStringList& segments = {})
{
    return BrvEndpoint::url(QStringLiteral("api/admin/bugreport"), segments);
}

} // namespace

namespace BrvAPI::Admin {

QCoro::Task<BrvListResponse<BrvBugReportListResponse>> BugReports::list(BrvSearchFilterRequest request)
{
    return BrvEndpoint::request<BrvListResponse<BrvBugReportListResponse>>(Method::get, reports(), std::move(request),
                                                                           AsyncHandler::Encoding::searchFilter);
}

QCoro::Task<> BugReports::resolve(qint64 reportId)
{
    // Example: report 42 goes to api/admin/bugreport/42/resolve; unresolve differs only in the
    // last word.
    return BrvEndpoint::command(Method::post, reports({BrvEndpoint::segment(reportId), QStringLiteral("resolve")}));
}

QCoro::Task<> BugReports::unresolve(qint64 reportId)
{
    return BrvEndpoint::command(Method::post, reports({BrvEndpoint::segment(reportId), QStringLiteral("unresolve")}));
}

QCoro::Task<QList<BrvBugReportAttachmentResponse>> BugReports::attachments(qint64 reportId)
{
    return BrvEndpoint::request<QList<BrvBugReportAttachmentResponse>>(
        Method::get, reports({BrvEndpoint::segment(reportId), QStringLiteral("attachments")}));
}

} // namespace BrvAPI::Admin
