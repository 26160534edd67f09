#include "BrivelAPI/api/CasesAPI/BrvCaseReviewStatus.h"

const QList<BrvCaseReviewStatus>& BrvCaseReviewStatus::allCases()
{
    static const QList<BrvCaseReviewStatus> all{none, waitingForReview, inReview, approved, rejected};
    return all;
}

const char* BrvCaseReviewStatus::rawText(Value value)
{
    switch (value) {
    case none:
        return "None";
    case waitingForReview:
        return "WaitingForReview";
    case inReview:
        return "InReview";
    case approved:
        return "Approved";
    case rejected:
        return "Rejected";
    }
    return "";
}
