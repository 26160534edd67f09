#pragma once

#include "BrivelGateway/Import/ArchiveExtraction.h"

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
// folder: names with "..", absolute names, links and devices are skipped and counted.
class ArchiveExtractor {
public:
    struct Limits {
        int maxNestingDepth = 4;                            // an archive inside this many others stays packed
        qint64 maxEntries = 1'000'000;                      // entries read, over all archives
        qint64 maxTotalBytes = qint64(32) * 1024 * 1024 * 1024;   // bytes unpacked, over all archives
    };

    ArchiveExtractor();
    explicit ArchiveExtractor(Limits limits);
    ~ArchiveExtractor();
    ArchiveExtractor(const ArchiveExtractor&) = delete;
    ArchiveExtractor& operator=(const ArchiveExtractor&) = delete;

    // Whether the path names a zip or rar archive, by its extension in any case.
    [[nodiscard]] static bool isArchive(const QString& path);

    // Unpacks into a new temporary folder. Throws ArchiveExtractionError: a damaged archive, a limit
    // reached or a failed write leaves nothing behind, not even what was unpacked before the failure;
    // the archive itself is never changed. The caller counts such an archive as one skipped file.
    [[nodiscard]] ArchiveExtraction extractArchive(const QString& archivePath);

    // Removes every temporary folder made so far; errors are ignored.
    void removeTemporaryFolders();

private:
    struct Unpacked {
        QString canonicalFolder;
        int depth = 0;
    };

    int depthOf(const QString& archivePath) const;
    void unpack(const QString& archivePath, bool isZip, int rootFd, ArchiveExtraction& extraction);

    Limits m_limits;
    QList<Unpacked> m_unpacked;
    QList<QString> m_temporaryFolders;
    qint64 m_entriesRead = 0;
    qint64 m_bytesWritten = 0;
};
