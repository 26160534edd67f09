#pragma once

#include "BrivelGateway/Import/ArchiveExtraction.h"
#include "KorUtils/Files/NativePath.h"

#include <QDateTime>
#include <QList>
#include <QString>

// Unpacks the zip and rar archives of one manual import into private temporary folders, which it owns:
// they are removed by removeTemporaryFolders() or with the extractor. Blocking; use it on one thread.
//
// The caller walks each extracted folder and hands archives it meets there back to extractArchive(); the
// extractor knows which of its folders such an archive came from, so the nesting limit holds by itself.
// The entry and size limits count everything unpacked by one extractor: make one per import.
//
// Only regular files and folders are written, as 0600 files in 0700 folders, always below the extracted
// folder: names with "..", absolute names, links, devices and paths too long to name are skipped and
// counted with their reason. Bytes of a name that are no UTF-8 are written as "%" and two hexadecimal
// digits, so that every file written can be walked and removed by name. On a file system that cannot keep
// these modes the files are written all the same and the extraction says so. Each temporary folder names
// the process that made it, so that a later start removes what a process that died left behind.
class ArchiveExtractor {
public:
    struct Limits {
        int maxNestingDepth = 4;                            // an archive inside this many others stays packed
        qint64 maxEntries = 1'000'000;                      // entries read, over all archives
        qint64 maxTotalBytes = qint64(32) * 1024 * 1024 * 1024;   // bytes unpacked, over all archives
        // One entry may unpack to this many bytes per byte it takes in the archive; real files stay far below,
        // a zip bomb far above. Entries up to ratioFreeBytes are not measured.
        qint64 maxCompressionRatio = 200;
        qint64 ratioFreeBytes = qint64(8) * 1024 * 1024;
        // Left free on the temporary folder's file system: one archive unpacks at most what it has free beyond this.
        qint64 minFreeBytes = qint64(256) * 1024 * 1024;
    };

    ArchiveExtractor();
    explicit ArchiveExtractor(Limits limits);
    ~ArchiveExtractor();
    ArchiveExtractor(const ArchiveExtractor&) = delete;
    ArchiveExtractor& operator=(const ArchiveExtractor&) = delete;

    // Whether the path names a zip or rar archive, by its extension in any case.
    [[nodiscard]] static bool isArchive(const NativePath& path);

    // Unpacks into a new temporary folder. Throws ArchiveExtractionError: a damaged archive, a limit
    // reached or a failed write leaves nothing behind, not even what was unpacked before the failure;
    // the archive itself is never changed. The caller counts such an archive as one skipped file, except
    // notAnArchive: a file that only carries an archive's name, to be imported like any other file.
    // Only a regular file is opened, by its path as the file system holds it.
    [[nodiscard]] ArchiveExtraction extractArchive(const NativePath& archivePath);

    // Removes every temporary folder made so far; errors are ignored.
    void removeTemporaryFolders();

    // Removes the temporary folders of this user in the temporary folder that a process which is gone left
    // behind (one that died during an import); returns how many. Folders of running processes stay.
    static int removeLeftoverFolders(const QDateTime& now = QDateTime::currentDateTimeUtc());

private:
    struct Unpacked {
        QByteArray canonicalFolder;
        int depth = 0;
    };

    int depthOf(const NativePath& archivePath) const;
    void unpack(int archiveFd, bool isZip, int rootFd, ArchiveExtraction& extraction);

    Limits m_limits;
    QList<Unpacked> m_unpacked;
    QList<QString> m_temporaryFolders;
    qint64 m_entriesRead = 0;
    qint64 m_bytesWritten = 0;
};
