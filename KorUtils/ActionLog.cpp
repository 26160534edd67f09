/*
 * Each added line is a UTC stamp, the call site and the message, appended to a published list that
 * is trimmed from the front to the newest maximumLines entries. Appending and clearing share one
 * mutex; reads take the published value directly.
 */
#include "KorUtils/ActionLog.h"

#include <QFileInfo>
#include <QTimeZone>

ActionLog::ActionLog(UserDefaults& defaults, Clock clock)
    : m_clock(std::move(clock)), m_lines(defaultsKey, QStringList{}, defaults)
{
}

ActionLog& ActionLog::shared()
{
    // Built on first use with the standard defaults and the UTC clock; C++ runs that construction
    // once even when threads call it at the same time.
    static ActionLog log;
    return log;
}

void ActionLog::addMessage(const QString& message, const LogSite& site)
{
    append(stamp(m_clock()) + QStringLiteral(" | ") + place(site) + QStringLiteral(" | ") + message);
}

void ActionLog::addData(const QVariantList& data, const LogSite& site)
{
    QStringList texts;
    for (const QVariant& value : data) {
        if (value.isValid() && !value.isNull())
            texts << Log::text(value);
    }
    addMessage(texts.join(QStringLiteral("; ")), site);
}

QString ActionLog::getLog() const
{
    return m_lines.value().join(QLatin1Char('\n'));
}

void ActionLog::clearLog()
{
    std::lock_guard lock(m_appendMutex);
    m_lines = QStringList{};
}

QString ActionLog::stamp(const QDateTime& time)
{
    return time.toTimeZone(QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('Z');
}

QString ActionLog::place(const LogSite& site)
{
    // A path with no file-name part, such as one ending in a slash, keeps its whole text.
    QString fileName = QFileInfo(site.file).fileName();
    if (fileName.isEmpty())
        fileName = site.file;
    return fileName + QStringLiteral(" -> ") + site.function + QStringLiteral(" -> ") + QString::number(site.line);
}

void ActionLog::append(const QString& line)
{
    std::lock_guard lock(m_appendMutex);
    QStringList lines = m_lines.value();
    lines.append(line);
    while (lines.size() > maximumLines)
        lines.removeFirst();
    m_lines = lines;
}
