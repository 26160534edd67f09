#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

// Keeps the uploads from asking the cloud for its terms status more than once at a time, and from
// prompting the user again within a short interval after a prompt.
class BrivelCloudTermsPromptGate {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit BrivelCloudTermsPromptGate(Clock clock = {});

    // True, and the gate is checking, unless a check runs or the last prompt is less than
    // minInterval seconds ago.
    [[nodiscard]] bool beginCheck(double minInterval);
    // Ends the check; a prompt starts the quiet interval.
    void finishCheck(bool prompted);
    [[nodiscard]] bool isCheckingStatus() const;

private:
    std::chrono::steady_clock::time_point now() const;

    Clock m_clock;
    mutable std::mutex m_mutex;
    bool m_isCheckingStatus = false;
    std::optional<std::chrono::steady_clock::time_point> m_lastPromptAt;
};
