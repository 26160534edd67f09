#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Overwrites three pages after the first of a database file the gateway made: the file still opens as
// a database, and only its whole check finds the damage. False when the file cannot be written or is
// too small to hold those pages.
inline bool damageDatabasePages(const QString& path)
{
    constexpr qint64 page = 4096;
    constexpr qint64 damaged = 3 * page;
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.size() > page + damaged && file.seek(page)
        && file.write(QByteArray(damaged, '\x5a')) == damaged;
}
