#pragma once

#include <QDateTime>
#include <QString>

// The transfer log's time stamps: "yyyy-MM-ddTHH:mm:ssZ" in UTC, whole seconds.

// Throws JsonEncodingError for an invalid time.
QString timestampText(const QDateTime& timestamp);
// Reads "yyyy-MM-ddTHH:mm:ss" then "Z" or "+HH:mm"/"-HH:mm", without fractions; throws
// JsonDecodingError for any other form.
QDateTime timestampFromText(QStringView text);
