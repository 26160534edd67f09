#pragma once

#include "BrivelAPI/Common/BrvListResponse.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseListResponse.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseReviewStatus.h"

#include <QCoro/QCoroTask>

namespace BrvAPI::Admin {

// The review of teaching cases under <base>/api/admin/cases. The library keeps no review state and
// checks no order of steps: any status is sent as given, and the service decides.
class Cases {
public:
    Cases() = delete;

    static QCoro::Task<BrvListResponse<BrvCaseListResponse>> list();
    static QCoro::Task<BrvListResponse<BrvCaseListResponse>> assignedList();
    static QCoro::Task<> updateStatus(qint64 caseId, BrvCaseReviewStatus status);
    static QCoro::Task<> sendForReview(qint64 caseId);
    // The case in the path, the reviewing user in the body.
    static QCoro::Task<> assign(qint64 caseId, qint64 userId);
    // Reads nothing of the reply: any reply that passes validation succeeds, and a failure is the
    // client's error unchanged (a 401 leaves the stored token in place).
    static QCoro::Task<> deleteReviewer(qint64 caseId);
};

} // namespace BrvAPI::Admin
