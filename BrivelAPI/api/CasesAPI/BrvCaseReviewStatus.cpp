/*
 * Maps each review status to its text, e.g. waitingForReview to "WaitingForReview".
 */
#include "BrivelAPI/api/CasesAPI/BrvCaseReviewStatus.h"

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
    // Reached only for a Value outside the five named cases, such as a cast integer.
    return "";
}
