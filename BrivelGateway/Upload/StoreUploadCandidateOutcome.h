#pragma once

#include "BrivelGateway/Upload/StoreUploadAttemptResult.h"
#include "BrivelGateway/Upload/StoreUploadCandidateContext.h"

#include <QMap>
#include <QString>

namespace StoreUpload {

// The finished work of one candidate, as the run loop records it.
struct CandidateOutcome {
    CandidateContext context = {};
    AttemptResult result = AttemptResult::failed;
    QMap<QString, QString> details = {};
    bool operator==(const CandidateOutcome&) const = default;
};

} // namespace StoreUpload
