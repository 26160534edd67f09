#pragma once

#include "BrivelAPI/Common/BrvCancellationToken.h"

#include <QString>

#include <atomic>
#include <memory>

namespace StoreUpload {

// What every step of one run carries: the run id its events correlate with, the token that stops
// its requests in flight, and whether the run was abandoned. A run is abandoned when its coordinator
// goes: a step that resumes after that writes nothing more (neither events nor upload states) and
// gives the workers no more work, since the database and converter may be gone.
struct RunScope {
    QString runId;
    BrvCancellationToken cancellation = {};
    std::shared_ptr<std::atomic<bool>> abandoned = std::make_shared<std::atomic<bool>>(false);

    bool isAbandoned() const { return abandoned->load(); }
    // Stops the requests in flight and the run's steps; any thread.
    void abandon() const
    {
        abandoned->store(true);
        cancellation.cancel();
    }
};

} // namespace StoreUpload
