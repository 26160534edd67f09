#pragma once

#include "BrivelGateway/LocalStore/PendingImageUpload.h"

namespace StoreUpload {

// One stored file taken up by a run iteration.
struct CandidateContext {
    PendingImageUpload candidate = {};
    qint64 attempt = 1;   // this file's attempt within the run, 1 for the first
    bool operator==(const CandidateContext&) const = default;
};

} // namespace StoreUpload
