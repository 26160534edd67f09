#pragma once

#include <QStringList>

class DicomDB;

// What a process that was ended abruptly (killed, a power cut) leaves in the store's own folders:
// stored files no record refers to, temporary copies and the listener's partial files. They are
// removed at start, before anything receives or imports, and only beside a database that was there
// and passed its check: one made anew has just recorded what the storage folder holds, and a damaged
// one is not opened. Failed files, complete received files and everything outside these folders stay.
namespace StartupCleanup {

struct Result {
    qint64 unreferencedFiles = 0;
    qint64 temporaryCopies = 0;
    qint64 partialFiles = 0;
    bool operator==(const Result&) const = default;
};

// partialFiles: the listener's part files (DCMTKStoreSCP::partialFiles()), only of the listener's own
// folder. Never throws: what cannot be checked or removed stays.
Result run(DicomDB& database, const QStringList& partialFiles);

} // namespace StartupCleanup
