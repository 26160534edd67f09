#pragma once

#include "BrivelGateway/Upload/StoreUploadRunSummary.h"
#include "KorUtils/Concurrency/OneShotTimer.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// When the upload coordinator starts a run by itself, so that files left waiting by a refusal do not
// wait for the next received study: a while after a run found the cloud unreachable (a wait that
// grows with each such run and starts short again once a run synced a file), and when the first file
// the cloud refused may be offered again. A run that met no refusal asks for nothing. Any run that
// starts ends the waits: it does what they would. Lives on the GUI thread.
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
    // The wait the next run that finds the cloud unreachable is followed by.
    std::chrono::milliseconds nextUnreachableDelay() const { return m_unreachableDelay; }

private:
    Delays m_delays;
    Request m_request;
    std::chrono::milliseconds m_unreachableDelay;
    std::unique_ptr<OneShotTimer> m_unreachableTimer;
    std::unique_ptr<OneShotTimer> m_refusalTimer;
};
