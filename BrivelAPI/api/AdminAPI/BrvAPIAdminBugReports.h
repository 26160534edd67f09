#pragma once

#include "BrivelAPI/Common/BrvListResponse.h"
#include "BrivelAPI/Common/BrvSearchFilterRequest.h"
#include "BrivelAPI/api/AdminAPI/BrvBugReportListResponse.h"
#include "BrivelAPI/api/BugReportAPI/BrvBugReportAttachmentResponse.h"

#include <QList>

#include <QCoro/QCoroTask>

namespace BrvAPI::Admin {

// The users' bug reports under <base>/api/admin/bugreport. Resolving and unresolving are sent
// whatever the report's state and may be repeated.
class BugReports {
public:
    BugReports() = delete;

    // The filter goes into the query through the search-filter encoding, as the caller built it.
    static QCoro::Task<BrvListResponse<BrvBugReportListResponse>> list(BrvSearchFilterRequest request);
    static QCoro::Task<> resolve(qint64 reportId);
    static QCoro::Task<> unresolve(qint64 reportId);
    // The attachments' records only, in the reply's order (a bare JSON array); no file is fetched.
    static QCoro::Task<QList<BrvBugReportAttachmentResponse>> attachments(qint64 reportId);
};

} // namespace BrvAPI::Admin
