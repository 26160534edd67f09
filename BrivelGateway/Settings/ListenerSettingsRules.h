#pragma once

#include <QString>

#include <optional>

// The listener's AE title and port rules, and the parsing of their texts, as every form that edits
// the listener's settings applies them.
namespace ListenerSettingsRules {

inline const QString aeTitleRequiredMessage = QStringLiteral("AE Title is required.");
inline const QString aeTitleInvalidMessage = QStringLiteral("AE Title must include at least one letter or number.");
inline const QString portInvalidMessage = QStringLiteral("Port must be a number between 1 and 65535.");
inline const QString formattedAsPrefix = QStringLiteral("Will be formatted as: ");

// The text trimmed of white space and line breaks, as a decimal integer with an optional sign;
// none for any other character (digits of other scripts included) and for a value beyond 64 bits.
std::optional<qint64> parseDecimalInteger(const QString& text);
// The parsed port when it lies in 1...65535.
std::optional<qint64> parsePort(const QString& portText);
// Only the numeric characters of the text (of any script; those that are not ASCII digits then fail
// to parse).
QString keepNumericCharacters(const QString& text);

// The AE title trimmed of white space and line breaks, and the listener's form of that.
QString trimmedAETitle(const QString& aeTitle);
QString formattedAETitle(const QString& aeTitle);
// What a form says under the AE title; none when the title is already in its final form.
std::optional<QString> aeTitleHint(const QString& aeTitle);
bool aeTitleHasError(const QString& aeTitle);

} // namespace ListenerSettingsRules
