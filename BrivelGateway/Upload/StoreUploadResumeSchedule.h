#pragma once

#include "BrivelGateway/Upload/StoreUploadRunSummary.h"
#include "KorUtils/Concurrency/OneShotTimer.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// When the upload coordinator starts a run by itself, so that files left waiting by a refusal do not
// wait for the next received study:
// - through an outage of the cloud: the first run that finds it unreachable fixes a timetable of
//   attempts, each wait twice the one before up to the longest (1, 2, 4, 8, then 15 minutes after
//   the attempt before: at 1, 3, 7, 15, 30 minutes, then every 15). Runs that received images start
//   meanwhile neither move nor stretch it: a failing one would otherwise push the next attempt far
//   beyond the cloud's return. A run that syncs a file, or ends without finding the cloud
//   unreachable, ends the outage;
// - when the first file the cloud refused may be offered again. Any run that starts ends that wait:
//   it does what the wait would.
// Lives on the GUI thread.
class StoreUploadResumeSchedule {
public:
    struct Delays {
        std::chrono::milliseconds first = std::chrono::minutes(1);
        std::chrono::milliseconds longest = std::chrono::minutes(15);
    };
    using Request = std::function<void(const QString& reason)>;

    inline static const QString unreachableReason = QStringLiteral("cloud_unreachable_retry");
    inline static const QString refusalDelayReason = QStringLiteral("refusal_delay_ended");

    StoreUploadResumeSchedule(Delays delays, const OneShotTimer::Factory& timers, Request request);

    void runStarted();
    // untilRefusalDelayEnds: how long until the first refused file may be offered again, if one waits.
    void runFinished(const StoreUpload::RunSummary& summary,
                     std::optional<std::chrono::milliseconds> untilRefusalDelayEnds);
    // The wait between the outage's attempt now due and the one after it; the first wait while no
    // outage is under way.
    std::chrono::milliseconds nextUnreachableDelay() const { return m_unreachableDelay; }

private:
    void attemptDue();

    Delays m_delays;
    Request m_request;
    std::chrono::milliseconds m_unreachableDelay;
    std::unique_ptr<OneShotTimer> m_unreachableTimer;
    std::unique_ptr<OneShotTimer> m_refusalTimer;
};
