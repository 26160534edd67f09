#pragma once

#include "KorUtils/Log.h"
#include "KorUtils/PropertyWrappers/Published.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <mutex>

// A short, persistent history of user actions: at most 100 text lines, oldest first, kept under the
// user-defaults key "UserActionsLog". Lines may be added from any thread: each append is one step
// under the log's own lock, so two threads adding at once both keep their line.
class ActionLog {
public:
    using Clock = std::function<QDateTime()>;

    static constexpr qsizetype maximumLines = 100;
    static inline const QString defaultsKey = QStringLiteral("UserActionsLog");

    explicit ActionLog(UserDefaults& defaults = UserDefaults::standard(), Clock clock = &QDateTime::currentDateTimeUtc);
    ActionLog(const ActionLog&) = delete;
    ActionLog& operator=(const ActionLog&) = delete;

    static ActionLog& shared();

    // Both add to shared(): stamp | place | message, "-" for no message.
    template <typename T>
    static void add(const T& msg, LogSite site = {})
    {
        shared().addMessage(Log::text(msg), site);
    }
    static void add(LogSite site = {}) { shared().addMessage(QStringLiteral("-"), site); }
    // stamp | place | the values joined by "; ", values that are nothing (null or invalid) left out.
    static void add(const QVariantList& data, LogSite site = {}) { shared().addData(data, site); }

    void addMessage(const QString& message, const LogSite& site);
    void addData(const QVariantList& data, const LogSite& site);

    QStringList lines() const { return m_lines.value(); }
    QString getLog() const;   // the lines joined by newlines
    void clearLog();

    // "2024-03-15 14:30:05Z": UTC, as the trailing Z says.
    static QString stamp(const QDateTime& time);
    // File name + " -> " + function + " -> " + line.
    static QString place(const LogSite& site);

private:
    void append(const QString& line);

    Clock m_clock;
    std::mutex m_appendMutex;   // makes the read, append and write of one line one step
    Published<QStringList> m_lines;
};
