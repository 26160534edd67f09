#pragma once

#include "KorUtils/Concurrency/OneShotTimer.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Received files whose import failed for the disk or the database (not for what they are): they
// stay in the listener's incoming folder, already acknowledged to the sender, and are imported again
// while the gateway runs: a while after they failed (a wait that doubles with each try, up to half
// an hour) and at once after the next file that was stored. One retry of them at a time. Says how
// many wait and why, for the windows. Lives on the GUI thread; the imports report here.
class ReceivedFileRetry : public QObject {
    Q_OBJECT
public:
    // Why the waiting files could not be stored, as the last failure said.
    enum class Reason { diskFull, databaseUnavailable, storageFolderUnwritable };
    using StartImport = std::function<void(const QString& path)>;

    static constexpr std::chrono::milliseconds firstDelay = std::chrono::minutes(1);
    static constexpr std::chrono::milliseconds longestDelay = std::chrono::minutes(30);

    ReceivedFileRetry(StartImport startImport, const OneShotTimer::Factory& timers, QObject* parent = nullptr);
    ~ReceivedFileRetry() override;

    // The import of the file failed; it stays in the incoming folder.
    void fileKept(const QString& path, Reason reason);
    // The file was stored: the waits start short again and the waiting files are tried at once.
    void fileStored(const QString& path);
    // The file left the incoming folder without being stored here (set aside as failed, or gone).
    void fileGone(const QString& path);

    qsizetype waitingCount() const { return m_kept.size(); }
    std::optional<Reason> reason() const;
    // "21 received images could not be stored: the disk is full"; none while nothing waits.
    std::optional<QString> waitingMessage() const;
    static QString text(Reason reason);

signals:
    void waitingChanged();

private:
    void startRetry();
    void passEndedIfDone();
    void armTimer();

    StartImport m_startImport;
    QMap<QString, Reason> m_kept;
    std::optional<Reason> m_lastReason;
    QSet<QString> m_retrying;   // the files of the retry under way
    std::chrono::milliseconds m_delay = firstDelay;
    std::unique_ptr<OneShotTimer> m_timer;
};
