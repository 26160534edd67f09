#pragma once

#include "BrivelGateway/Upload/StoreUploadAttemptResult.h"
#include "BrivelGateway/Upload/StoreUploadCandidateContext.h"
#include "BrivelGateway/Upload/StoreUploadFailureKind.h"

#include <QMap>
#include <QString>

#include <optional>

namespace StoreUpload {

// The finished work of one candidate, as the run loop records it.
struct CandidateOutcome {
    CandidateContext context = {};
    AttemptResult result = AttemptResult::failed;
    QMap<QString, QString> details = {};
    std::optional<FailureKind> failure = std::nullopt;   // why a failed upload failed
    bool operator==(const CandidateOutcome&) const = default;
};

} // namespace StoreUpload
