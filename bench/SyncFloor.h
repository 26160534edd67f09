#pragma once

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <algorithm>
#include <thread>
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

// The syncs of one file, numbered index, in the folders opened below folder.
struct SyncedFolders {
    QString folder;
    int names = -1;
    int stored = -1;
    int log = -1;
};

inline SyncedFolders openFolders(const QString& folder)
{
    QDir().mkpath(folder + QStringLiteral("/names"));
    QDir().mkpath(folder + QStringLiteral("/stored"));
    return {folder, ::open(QFile::encodeName(folder + QStringLiteral("/names")).constData(), O_RDONLY | O_DIRECTORY),
            ::open(QFile::encodeName(folder + QStringLiteral("/stored")).constData(), O_RDONLY | O_DIRECTORY),
            ::open(QFile::encodeName(folder + QStringLiteral("/log")).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600)};
}

inline void closeFolders(const SyncedFolders& folders)
{
    ::close(folders.names);
    ::close(folders.stored);
    ::close(folders.log);
    QDir(folders.folder).removeRecursively();
}

inline void syncOneFile(const SyncedFolders& folders, const QByteArray& data, int index, Syncs syncs)
{
    static const QByteArray page(4096, 'w');
    const QByteArray part = QFile::encodeName(QStringLiteral("%1/names/.%2.part").arg(folders.folder).arg(index));
    const QByteArray name = QFile::encodeName(QStringLiteral("%1/names/%2.dcm").arg(folders.folder).arg(index));
    bool written = true;
    if (syncs != Syncs::recorded) {
        const int file = ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        written = ::write(file, data.constData(), data.size()) == data.size() && ::fdatasync(file) == 0;
        ::close(file);
        written = written && ::rename(part.constData(), name.constData()) == 0 && ::fsync(folders.names) == 0;
    }
    if (syncs != Syncs::received)
        written = written && ::write(folders.log, page.constData(), page.size()) == page.size() && ::fdatasync(folders.log) == 0
            && ::fsync(folders.stored) == 0;
    if (!written)
        qFatal("SyncFloor: a write or sync failed");
    ::unlink(name.constData());
}

// Seconds per file for those syncs (bytes: the file's size, for received), median of the files.
inline double secondsPerFile(const QString& folder, qsizetype bytes, int files, Syncs syncs)
{
    const SyncedFolders folders = openFolders(folder);
    const QByteArray data(bytes, 'x');
    std::vector<double> each;
    for (int index = 0; index < files; ++index) {
        QElapsedTimer clock;
        clock.start();
        syncOneFile(folders, data, index, syncs);
        each.push_back(clock.nsecsElapsed() / 1e9);
    }
    closeFolders(folders);
    std::sort(each.begin(), each.end());
    return each[each.size() / 2];
}

// Files per second when this many writers, one per sender, sync files at once into the same folders.
inline double filesPerSecondAtOnce(const QString& folder, qsizetype bytes, int files, Syncs syncs, int writers)
{
    const SyncedFolders folders = openFolders(folder);
    const QByteArray data(bytes, 'x');
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> threads;
    for (int writer = 0; writer < writers; ++writer) {
        threads.emplace_back([&, writer] {
            for (int index = writer; index < files; index += writers)
                syncOneFile(folders, data, index, syncs);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    const double seconds = clock.nsecsElapsed() / 1e9;
    closeFolders(folders);
    return files / seconds;
}

} // namespace SyncFloor
