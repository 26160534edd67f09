/*
 * Serializes terms-status checks: beginCheck() admits one caller at a time unless the last prompt
 * is within minInterval seconds, and finishCheck() ends the check and, after a prompt, restarts
 * that interval; the mutex lets callers on any thread share it.
 */
#include "BrivelGateway/Upload/BrivelCloudTermsPromptGate.h"

BrivelCloudTermsPromptGate::BrivelCloudTermsPromptGate(Clock clock) : m_clock(std::move(clock)) {}

std::chrono::steady_clock::time_point BrivelCloudTermsPromptGate::now() const
{
    return m_clock ? m_clock() : std::chrono::steady_clock::now();
}

bool BrivelCloudTermsPromptGate::beginCheck(double minInterval)
{
    std::lock_guard lock(m_mutex);
    if (m_isCheckingStatus)
        return false;
    // With minInterval 60, a prompt 30 s ago refuses the check.
    if (m_lastPromptAt && std::chrono::duration<double>(now() - *m_lastPromptAt).count() < minInterval)
        return false;
    m_isCheckingStatus = true;
    return true;
}

void BrivelCloudTermsPromptGate::finishCheck(bool prompted)
{
    std::lock_guard lock(m_mutex);
    m_isCheckingStatus = false;
    if (prompted)
        m_lastPromptAt = now();
}

bool BrivelCloudTermsPromptGate::isCheckingStatus() const
{
    std::lock_guard lock(m_mutex);
    return m_isCheckingStatus;
}
