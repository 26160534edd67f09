#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <mutex>

// Bounds what a chatty source writes to the log: at most linesPerSecond lines in each second and
// linesPerProcess lines in all, each cut to longestLine characters. The first line held back in a
// second gives a note that the rest of the second is suppressed, and the next line that passes is
// preceded by a note of how many were; once the budget is spent, one last note says so and every
// later line is dropped. Notes count against the budget. Safe to call from any thread.
class LogLineLimiter {
public:
    struct Limits {
        qint64 linesPerSecond = 20;
        qint64 linesPerProcess = 2000;
        qsizetype longestLine = 400;
    };
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit LogLineLimiter(Limits limits, Clock clock = &std::chrono::steady_clock::now);

    // The lines to write for one more line of the source: the line itself, after a note about the
    // lines held back before it, or when it is held back, none or the note that lines are held back.
    QStringList admit(const QString& line);

private:
    // Takes one line of the budget for text; the note about the spent budget when this was the last.
    void spend(QStringList& written, const QString& text);

    Limits m_limits;
    Clock m_clock;
    std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_windowStart;
    qint64 m_writtenInWindow = 0;
    qint64 m_heldBack = 0;   // since the last line that passed
    qint64 m_budgetLeft = 0;
};
