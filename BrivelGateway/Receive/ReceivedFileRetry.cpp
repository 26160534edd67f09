/*
 * Tracks received files whose import failed for a reason outside the file itself, and drives their
 * retries through one timer. Imports report back through fileKept, fileStored and fileGone. m_kept
 * holds every waiting file with its last reason, and m_retrying holds the files of the pass under
 * way. A new wait is armed only after that pass has heard back about each of its files. The
 * timer's callback doubles m_delay before it starts a pass, and a stored file resets the delay and
 * starts a pass at once.
 */
#include "BrivelGateway/Receive/ReceivedFileRetry.h"

#include <algorithm>

ReceivedFileRetry::ReceivedFileRetry(StartImport startImport, const OneShotTimer::Factory& timers, QObject* parent)
    : QObject(parent), m_startImport(std::move(startImport)), m_timer(OneShotTimer::make(timers))
{
}

ReceivedFileRetry::~ReceivedFileRetry() = default;

void ReceivedFileRetry::fileKept(const QString& path, Reason reason)
{
    // A file kept again during a pass only refreshes its reason, so waitingChanged is emitted only
    // for a newly kept file or a changed last reason.
    const bool added = !m_kept.contains(path);
    m_kept.insert(path, reason);
    const bool reasonChanged = m_lastReason != reason;
    m_lastReason = reason;
    // The last file of a pass to report back arms the next wait; the isActive check keeps a wait
    // that is already running from being restarted.
    m_retrying.remove(path);
    if (m_retrying.isEmpty() && !m_timer->isActive())
        armTimer();
    if (added || reasonChanged)
        emit waitingChanged();
}

void ReceivedFileRetry::fileStored(const QString& path)
{
    const bool wasKept = m_kept.remove(path) > 0;
    m_retrying.remove(path);
    // A success shows that storage works again, so the next failure waits one minute again rather
    // than the grown delay.
    m_delay = firstDelay;
    if (m_kept.isEmpty()) {
        m_timer->stop();
        m_lastReason.reset();
    } else if (m_retrying.isEmpty()) {
        startRetry();   // what stopped the others may have passed
    }
    if (wasKept)
        emit waitingChanged();
}

void ReceivedFileRetry::fileGone(const QString& path)
{
    const bool wasKept = m_kept.remove(path) > 0;
    m_retrying.remove(path);
    if (m_kept.isEmpty()) {
        m_timer->stop();
        m_lastReason.reset();
    } else {
        // A file that leaves during a pass may be the last one that pass was waiting for.
        passEndedIfDone();
    }
    if (wasKept)
        emit waitingChanged();
}

std::optional<ReceivedFileRetry::Reason> ReceivedFileRetry::reason() const
{
    if (m_kept.isEmpty())
        return std::nullopt;
    return m_lastReason;
}

std::optional<QString> ReceivedFileRetry::waitingMessage() const
{
    const std::optional<Reason> why = reason();
    if (!why)
        return std::nullopt;
    const QString images = m_kept.size() == 1 ? QStringLiteral("1 received image")
                                              : QStringLiteral("%1 received images").arg(m_kept.size());
    return QStringLiteral("%1 could not be stored: %2").arg(images, text(*why));
}

QString ReceivedFileRetry::text(Reason reason)
{
    switch (reason) {
    case Reason::diskFull:
        return QStringLiteral("the disk is full");
    case Reason::databaseUnavailable:
        return QStringLiteral("the local database cannot be written");
    case Reason::storageFolderUnwritable:
        return QStringLiteral("the storage folder cannot be written");
    }
    return {};
}

void ReceivedFileRetry::startRetry()
{
    // Stopped first, so a pass started by a stored file leaves no pending wait behind that would
    // start a second pass later.
    m_timer->stop();
    if (!m_retrying.isEmpty() || m_kept.isEmpty())
        return;   // one retry at a time; the one under way arms the next wait when it ends
    const QStringList files = m_kept.keys();
    // Every kept file joins this pass, and each leaves m_retrying when fileKept, fileStored or
    // fileGone reports it.
    m_retrying = QSet<QString>(files.cbegin(), files.cend());
    for (const QString& file : files)
        m_startImport(file);
}

void ReceivedFileRetry::passEndedIfDone()
{
    if (m_retrying.isEmpty() && !m_kept.isEmpty() && !m_timer->isActive())
        armTimer();
}

void ReceivedFileRetry::armTimer()
{
    // Worked example: consecutive failures wait 1, 2, 4, 8 and 16 minutes, then 30 minutes from
    // then on, because 32 is capped to longestDelay.
    m_timer->start(m_delay, [this] {
        m_delay = std::min(m_delay * 2, longestDelay);   // the wait after this retry, if it fails too
        startRetry();
    });
}
