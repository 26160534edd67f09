/*
 * Pings the status endpoint and turns the outcome into the online flag, the last error and the
 * check time, emitting changed when a ping starts and ends. now uses the injected clock when one
 * is set, so the time can be fixed. checkedTimeText orders day and month as the locale's short
 * date format does.
 */
#include "BrivelGateway/App/BrivelCloudStatusViewModel.h"

#include "BrivelAPI/api/StatusAPI/BrvStatusAPI.h"
#include "BrivelGateway/App/ErrorSentence.h"

#include <QPointer>

BrivelCloudStatusViewModel::BrivelCloudStatusViewModel(Clock clock, QObject* parent)
    : QObject(parent), m_clock(std::move(clock))
{
}

QDateTime BrivelCloudStatusViewModel::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

QString BrivelCloudStatusViewModel::statusText() const
{
    if (m_isChecking)
        return QStringLiteral("Checking Brivel Cloud…");
    if (m_isOnline)
        return QStringLiteral("Connected to Brivel Cloud");
    return QStringLiteral("Brivel Cloud Unreachable");
}

std::optional<QString> BrivelCloudStatusViewModel::lastCheckedText(const QLocale& locale) const
{
    if (m_isOnline && m_lastCheckedAt)
        return QStringLiteral("Last checked ") + checkedTimeText(*m_lastCheckedAt, locale);
    return m_lastError;
}

QString BrivelCloudStatusViewModel::checkedTimeText(const QDateTime& time, const QLocale& locale)
{
    const QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype month = dateFormat.indexOf(QLatin1Char('M'));
    const qsizetype day = dateFormat.indexOf(QLatin1Char('d'));
    // Month first only when both letters appear and M precedes d. So "M/d/yy" gives "MMM d", such
    // as "Mar 5", and "dd/MM/yyyy" gives "d MMM". A format lacking either letter falls back to day
    // first.
    const bool monthFirst = month >= 0 && day >= 0 && month < day;
    const QString date = locale.toString(time.date(), monthFirst ? QStringLiteral("MMM d") : QStringLiteral("d MMM"));
    return date + QStringLiteral(", ") + locale.toString(time.time(), QLocale::ShortFormat);
}

void BrivelCloudStatusViewModel::startPolling(std::chrono::milliseconds interval)
{
    m_polling.start(interval, [this] { return refresh(); });
}

QCoro::Task<> BrivelCloudStatusViewModel::refresh()
{
    if (m_isChecking)
        co_return;
    QPointer<BrivelCloudStatusViewModel> self(this);
    m_isChecking = true;
    emit changed();
    std::optional<QString> failure;
    try {
        co_await BrvStatusAPI::ping();
    } catch (const std::exception& error) {
        failure = errorSentence(error);
    }
    if (!self)
        co_return;
    m_isOnline = !failure;
    m_lastError = failure;
    // The time is stamped after a failure too, but lastCheckedText shows it only while online and
    // shows the error otherwise.
    m_lastCheckedAt = now();
    m_isChecking = false;
    emit changed();
}
