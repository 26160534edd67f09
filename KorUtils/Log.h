#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <chrono>
#include <concepts>
#include <exception>
#include <optional>
#include <source_location>
#include <string>

// Where a console line was written from. Built implicitly from the caller's
// std::source_location, or explicitly where a fixed function text is wanted.
struct LogSite {
    QString function;
    QString file;
    qint64 line = 0;

    LogSite(std::source_location where = std::source_location::current()) // NOLINT: implicit on purpose
        : function(QString::fromUtf8(where.function_name())),
          file(QString::fromUtf8(where.file_name())),
          line(where.line())
    {
    }
    LogSite(QString function, QString file, qint64 line) : function(std::move(function)), file(std::move(file)), line(line)
    {
    }
};

// The diagnostic console lines of the libraries: one whole line per call on standard output.
class Log {
public:
    Log() = delete;

    static void t(LogSite site = {});
    template <typename T>
    static void t(const T& msg, LogSite site = {})
    {
        writeLine(location(site) + QStringLiteral(" 🕒 ") + timeText(std::chrono::system_clock::now())
                  + messagePart(text(msg)));
    }

    static void d(LogSite site = {});
    template <typename T>
    static void d(const T& msg, LogSite site = {})
    {
        writeLine(location(site) + messagePart(text(msg)));
    }

    static void timeInterval(const QDateTime& since, LogSite site = {});
    static void error(const std::exception& error, LogSite site = {});
    static void error(const QString& errorText, LogSite site = {});
    static void json(const QByteArray& buffer, LogSite site = {});

    // "📄 " + file name + " 👉 " + function + " ➡ " + line
    static QString location(const LogSite& site);
    // Hour and minute without leading zeros, then seconds, "+" and four digits of the second's fraction.
    static QString timeText(std::chrono::system_clock::time_point time);
    // Shortest text of a double that still reads back the same, with ".0" for integral values.
    static QString secondsText(double seconds);

    // The text of any value, as string interpolation would give it; nothing becomes "-".
    static QString text(const QString& value) { return value; }
    static QString text(const char* value) { return value ? QString::fromUtf8(value) : QStringLiteral("-"); }
    static QString text(const std::string& value) { return QString::fromStdString(value); }
    static QString text(const QByteArray& value) { return QString::fromUtf8(value); }
    static QString text(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
    static QString text(const std::exception& value) { return QString::fromUtf8(value.what()); }
    static QString text(std::nullopt_t) { return QStringLiteral("-"); }
    static QString text(std::nullptr_t) { return QStringLiteral("-"); }
    static QString text(const QVariant& value) { return value.isValid() ? value.toString() : QStringLiteral("-"); }
    static QString text(double value) { return secondsText(value); }
    template <std::integral T>
    static QString text(T value)
    {
        return QString::number(value);
    }
    template <typename T>
    static QString text(const std::optional<T>& value)
    {
        return value ? text(*value) : QStringLiteral("-");
    }

private:
    static QString messagePart(const QString& message) { return QStringLiteral(" 💡 ") + message; }
    static void writeLine(const QString& textAfterMarker);
};
