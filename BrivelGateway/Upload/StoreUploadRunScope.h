#pragma once

#include "BrivelAPI/Common/BrvCancellationToken.h"
#include "BrivelGateway/Upload/StoreUploadStopReason.h"

#include <QString>

#include <atomic>
#include <memory>
#include <optional>

namespace StoreUpload {

// What every step of one run carries: the run id its events correlate with, the token that stops
// its requests in flight, whether the run was abandoned, and why it stopped. A run is abandoned when
// its coordinator goes: a step that resumes after that writes nothing more (neither events nor upload
// states) and gives the workers no more work, since the database and converter may be gone. A run is
// stopped by a refusal no other file could get past: no request starts after that, and the requests
// under way end and are recorded as usual.
struct RunScope {
    QString runId;
    BrvCancellationToken cancellation = {};
    std::shared_ptr<std::atomic<bool>> abandoned = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::optional<StopReason>> stopped = std::make_shared<std::optional<StopReason>>();   // GUI thread
    std::shared_ptr<bool> answered = std::make_shared<bool>(false);   // GUI thread

    bool isAbandoned() const { return abandoned->load(); }
    bool isStopped() const { return stopped->has_value(); }
    std::optional<StopReason> stopReason() const { return *stopped; }
    // The first reason stays; on the GUI thread.
    void stop(StopReason reason) const
    {
        if (!stopped->has_value())
            *stopped = reason;
    }
    // Whether the cloud has answered a request of this run yet; until it has, a run sends one request
    // at a time, so a cloud that is away meets one request (and the client's retries), not one for
    // each place. On the GUI thread.
    bool hasBeenAnswered() const { return *answered; }
    void markAnswered() const { *answered = true; }
    // Stops the requests in flight and the run's steps; any thread.
    void abandon() const
    {
        abandoned->store(true);
        cancellation.cancel();
    }
};

} // namespace StoreUpload
