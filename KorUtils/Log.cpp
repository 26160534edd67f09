/*
 * Builds the diagnostic lines declared in the header and writes each as one UTF-8 line on standard
 * output. Every line starts with the marker and the caller's location, then optionally a time or a
 * message part. The writing holds the stdout lock, so each line is written whole. `json`
 * pretty-prints a parsed buffer and falls back to the raw text when parsing fails.
 */
#include "KorUtils/Log.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QStringDecoder>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

const QString startMarker = QStringLiteral("📄 ");

// Decodes strictly: bytes that are not UTF-8 give nothing.
std::optional<QString> decodeUtf8(const QByteArray& bytes)
{
    // Stateless decoding reports invalid bytes as an error instead of carrying them over to a
    // later call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

} // namespace

void Log::t(LogSite site)
{
    writeLine(location(site) + QStringLiteral(" 🕒 ") + timeText(std::chrono::system_clock::now()) + QStringLiteral(" "));
}

void Log::d(LogSite site)
{
    writeLine(location(site));
}

void Log::timeInterval(const QDateTime& since, LogSite site)
{
    // msecsTo counts milliseconds, so the interval has millisecond resolution.
    const double seconds = since.msecsTo(QDateTime::currentDateTime()) / 1000.0;
    writeLine(location(site) + messagePart(secondsText(seconds)));
}

void Log::error(const std::exception& error, LogSite site)
{
    writeLine(location(site) + messagePart(text(error)));
}

void Log::error(const QString& errorText, LogSite site)
{
    writeLine(location(site) + messagePart(errorText));
}

void Log::json(const QByteArray& buffer, LogSite site)
{
    const QString where = location(site);
    // A buffer that is not valid UTF-8 is shown as "-".
    const QString raw = decodeUtf8(buffer).value_or(QStringLiteral("-"));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(buffer, &parseError);
    // A parse failure writes two lines: the parser's error, then the raw text.
    if (parseError.error != QJsonParseError::NoError || document.isNull()) {
        writeLine(where + messagePart(parseError.errorString()));
        writeLine(where + messagePart(raw));
        return;
    }
    // chopped(1) drops the trailing newline that toJson adds after the closing bracket.
    const std::optional<QString> pretty = decodeUtf8(document.toJson(QJsonDocument::Indented).chopped(1));
    writeLine(where + messagePart(pretty.value_or(raw)));
}

QString Log::location(const LogSite& site)
{
    QString fileName = QFileInfo(site.file).fileName();
    // QFileInfo gives an empty name for an empty path or one ending in a slash, so the full text
    // is kept instead.
    if (fileName.isEmpty())
        fileName = site.file;
    return fileName + QStringLiteral(" 👉 ") + site.function + QStringLiteral(" ➡ ") + QString::number(site.line);
}

QString Log::timeText(std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    const time_t seconds = system_clock::to_time_t(time_point_cast<system_clock::duration>(floor<std::chrono::seconds>(time)));
    tm local{};
    localtime_r(&seconds, &local);
    // Microseconds / 100 gives ten-thousandths of a second. For example, 9:05:07.123456 becomes
    // "9:5:07+1234".
    const auto tenThousandths = duration_cast<microseconds>(time - floor<std::chrono::seconds>(time)).count() / 100;
    return QStringLiteral("%1:%2:%3+%4")
        .arg(local.tm_hour)
        .arg(local.tm_min)
        .arg(local.tm_sec, 2, 10, QLatin1Char('0'))
        .arg(tenThousandths, 4, 10, QLatin1Char('0'));
}

QString Log::secondsText(double seconds)
{
    // Integral values below 1e16 print as an integer plus ".0", so 2 gives "2.0". Anything else,
    // including NaN and infinities, is left to std::to_chars.
    if (std::isfinite(seconds) && seconds == std::trunc(seconds) && std::fabs(seconds) < 1e16)
        return QString::number(static_cast<qint64>(seconds)) + QStringLiteral(".0");
    char buffer[64];
    // std::to_chars without a format writes the shortest text that reads back to the same double,
    // so 0.25 gives "0.25".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

void Log::writeLine(const QString& textAfterMarker)
{
    // One write of the whole line, so lines of concurrent callers never interleave.
    const QByteArray line = (startMarker + textAfterMarker + QLatin1Char('\n')).toUtf8();
    flockfile(stdout);
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
    funlockfile(stdout);
}
