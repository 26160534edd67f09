/*
 * Keeps three pieces of state under one mutex. The first is a one-second window that restarts with
 * the first line arriving a second or more after it began. The second is a count of lines held
 * back since the last line that passed. The third is a budget that every line or note written
 * spends.
 */
#include "KorDCMCore/LogLineLimiter.h"

LogLineLimiter::LogLineLimiter(Limits limits, Clock clock)
    : m_limits(limits), m_clock(std::move(clock)), m_windowStart(m_clock()), m_budgetLeft(limits.linesPerProcess)
{
}

QStringList LogLineLimiter::admit(const QString& line)
{
    std::lock_guard lock(m_mutex);
    // Once the budget is spent, every line returns nothing, before the clock is even read.
    if (m_budgetLeft <= 0)
        return {};
    const auto now = m_clock();
    if (now - m_windowStart >= std::chrono::seconds(1)) {
        m_windowStart = now;
        m_writtenInWindow = 0;
    }
    QStringList written;
    if (m_writtenInWindow >= m_limits.linesPerSecond) {
        // Said at once, since the source may never write again to learn how many followed.
        if (m_heldBack++ == 0)
            spend(written, QStringLiteral("More than %1 lines in a second: the rest of this second is suppressed")
                               .arg(m_limits.linesPerSecond));
        return written;
    }
    ++m_writtenInWindow;
    if (m_heldBack > 0) {
        spend(written, QStringLiteral("Suppressed lines: %1").arg(m_heldBack));
        m_heldBack = 0;
    }
    // Checked again because the note just spent may have taken the last of the budget.
    if (m_budgetLeft > 0)
        spend(written, line.size() > m_limits.longestLine ? line.left(m_limits.longestLine) + QStringLiteral(" [cut]")
                                                          : line);
    return written;
}

void LogLineLimiter::spend(QStringList& written, const QString& text)
{
    // The last unit of the budget always goes to the closing note, so a budget of 2000 writes at
    // most 1999 other lines.
    if (m_budgetLeft == 1) {
        written << QStringLiteral("The limit of %1 lines is reached: later lines are suppressed")
                       .arg(m_limits.linesPerProcess);
        m_budgetLeft = 0;
        return;
    }
    written << text;
    --m_budgetLeft;
}
