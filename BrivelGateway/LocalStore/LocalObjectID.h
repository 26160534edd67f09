#pragma once

#include <QString>

#include <optional>

// Stable texts naming one record of the local database, "local-record://<table>/<key>", for records
// that have no UID of their own. The scheme cannot be taken for a DICOM UID (digits and dots).
namespace LocalObjectID {

inline const QString scheme = QStringLiteral("local-record://");
inline const QString studyTable = QStringLiteral("Study");
inline const QString seriesTable = QStringLiteral("Series");

QString make(const QString& table, qint64 key);
bool looksLikeObjectID(const QString& id);
// The key when id names a record of that table.
std::optional<qint64> key(const QString& id, const QString& table);

} // namespace LocalObjectID
