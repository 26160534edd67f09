/*
 * Formats and filters one log line per completed request, gated by two process-wide atomics. One
 * is the logging switch, off until startLogging() is called. The other is the level, info by
 * default. requestCompleted checks both before line() builds the text with UID path segments
 * masked.
 */
#include "BrivelAPI/Common/BrvNetworkActivityLogger.h"

#include "KorUtils/Log.h"

#include <QRegularExpression>
#include <QStringList>

#include <atomic>

namespace {

std::atomic<BrvLogLevel> currentLevel = BrvLogLevel::info;
std::atomic<bool> logging = false;

// A path segment that is a DICOM UID names a patient's study, series or image: never logged.
QString withoutUids(const QString& path)
{
    // Matches digit runs joined by at least one dot, so 1.2.840 is masked while a plain id such as
    // 7 stays.
    static const QRegularExpression uid(QStringLiteral("^[0-9]+(\\.[0-9]+)+$"));
    QStringList segments = path.split(QLatin1Char('/'));
    for (QString& segment : segments) {
        if (uid.match(segment).hasMatch())
            segment = QStringLiteral("{uid}");
    }
    return segments.join(QLatin1Char('/'));
}

bool failed(const BrvHttpResponse& response)
{
    // A missing status counts as failed, as does any code outside 200 to 299, such as 304 or 404.
    return !response.statusCode || *response.statusCode < 200 || *response.statusCode > 299;
}

} // namespace

void BrvNetworkActivityLogger::setLevel(BrvLogLevel level)
{
    currentLevel = level;
}

BrvLogLevel BrvNetworkActivityLogger::level()
{
    return currentLevel;
}

void BrvNetworkActivityLogger::startLogging()
{
    logging = true;
}

bool BrvNetworkActivityLogger::isLogging()
{
    return logging;
}

void BrvNetworkActivityLogger::requestCompleted(const BrvHttpResponse& response)
{
    if (!logging)
        return;
    // The level is read once here, so a concurrent setLevel applies from the next request on.
    switch (currentLevel.load()) {
    case BrvLogLevel::off:
        return;
    case BrvLogLevel::debug:
    case BrvLogLevel::info:
        break;
    case BrvLogLevel::warn:
    case BrvLogLevel::error:
    case BrvLogLevel::fatal:
        if (!failed(response))
            return;
        break;
    }
    Log::d(line(response));
}

QString BrvNetworkActivityLogger::line(const BrvHttpResponse& response)
{
    const QString status = response.statusCode ? QString::number(*response.statusCode) : QStringLiteral("-");
    // The host and path are taken fully encoded; the query is never read.
    return QString::fromLatin1(httpVerb(response.method)) + QLatin1Char(' ') + response.url.host(QUrl::FullyEncoded)
         + QLatin1Char(' ') + withoutUids(response.url.path(QUrl::FullyEncoded)) + QLatin1Char(' ') + status;
}
