#pragma once

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

// What the disk's syncs alone cost a file, for the benchmarks whose figures they bound: the same
// syncs in the same order on the same file system, with nothing else done.
namespace SyncFloor {

enum class Syncs {
    received,   // write the bytes to a new file, fdatasync it, rename it, fsync its folder: the listener's before it acknowledges
    recorded,   // an fdatasync of an appended log page and an fsync of a folder: the database's log and the storage folder
    both,
};

// Seconds per file for those syncs (bytes: the file's size, for received), median of the files.
inline double secondsPerFile(const QString& folder, qsizetype bytes, int files, Syncs syncs)
{
    const bool received = syncs != Syncs::recorded;
    const bool withStore = syncs != Syncs::received;
    QDir().mkpath(folder + QStringLiteral("/names"));
    QDir().mkpath(folder + QStringLiteral("/stored"));
    const QByteArray data(bytes, 'x');
    const QByteArray page(4096, 'w');
    const int names = ::open(QFile::encodeName(folder + QStringLiteral("/names")).constData(), O_RDONLY | O_DIRECTORY);
    const int stored = ::open(QFile::encodeName(folder + QStringLiteral("/stored")).constData(), O_RDONLY | O_DIRECTORY);
    const int log = ::open(QFile::encodeName(folder + QStringLiteral("/log")).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    std::vector<double> each;
    for (int index = 0; index < files; ++index) {
        const QByteArray part = QFile::encodeName(QStringLiteral("%1/names/.%2.part").arg(folder).arg(index));
        const QByteArray name = QFile::encodeName(QStringLiteral("%1/names/%2.dcm").arg(folder).arg(index));
        QElapsedTimer clock;
        clock.start();
        bool written = true;
        if (received) {
            const int file = ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            written = ::write(file, data.constData(), data.size()) == data.size() && ::fdatasync(file) == 0;
            ::close(file);
            written = written && ::rename(part.constData(), name.constData()) == 0 && ::fsync(names) == 0;
        }
        if (withStore)
            written = written && ::write(log, page.constData(), page.size()) == page.size() && ::fdatasync(log) == 0
                && ::fsync(stored) == 0;
        if (!written)
            qFatal("SyncFloor: a write or sync failed");
        each.push_back(clock.nsecsElapsed() / 1e9);
        ::unlink(name.constData());
    }
    ::close(names);
    ::close(stored);
    ::close(log);
    QDir(folder).removeRecursively();
    std::sort(each.begin(), each.end());
    return each[each.size() / 2];
}

} // namespace SyncFloor
