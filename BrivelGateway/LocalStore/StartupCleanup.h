#pragma once

#include <QStringList>

class DicomDB;

// What a process that was ended abruptly (killed, a power cut) leaves in the store's own folders:
// stored files no record refers to, temporary copies and the listener's partial files. What may go
// is listed before anything receives or imports (by names only, so the listener's start does not
// wait for it); what of that list is left behind is removed afterwards, while the gateway already
// receives: a file that arrives or is stored meanwhile is not on the list, so it is never touched.
// Only beside a database that was there: one made anew has just recorded what the storage folder
// holds, and a damaged one is not read. Failed files, complete received files and everything outside
// these folders stay.
namespace StartupCleanup {

struct Snapshot {
    QStringList storedFiles;   // at the store's numbered places
    QStringList temporaryCopies;
    QStringList partialFiles;
};

struct Result {
    qint64 unreferencedFiles = 0;
    qint64 temporaryCopies = 0;
    qint64 partialFiles = 0;
    bool operator==(const Result&) const = default;
};

// partialFiles: the listener's part files (DCMTKStoreSCP::partialFiles()), only of the listener's own
// folder. Call before the listener starts.
Snapshot snapshot(DicomDB& database, const QStringList& partialFiles);
// Removes the snapshot's temporary copies and partial files, and its stored files that no record
// refers to. Never throws: what cannot be checked or removed stays.
Result run(DicomDB& database, const Snapshot& snapshot);

} // namespace StartupCleanup
