#pragma once

#include <QString>
#include <QtGlobal>

// How the local browser's rows write what the store holds: a stored text trimmed, "--" when
// nothing is left; a sync state by its stored value; a count never below 0.
namespace LocalRowDisplay {

inline const QString missingText = QStringLiteral("--");

QString text(const QString& stored);
// "Syncing" for 3, "Failed" for 2, "Synced" for 1, "Not Synced" for every other value.
QString syncState(qint64 stored);
qint64 count(qint64 stored);

} // namespace LocalRowDisplay
