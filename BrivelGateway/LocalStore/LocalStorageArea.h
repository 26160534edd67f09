#pragma once

#include <QString>
#include <QStringList>

#include <QSet>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

class UserDefaults;

// The storage folder of the local store: where imported files are kept under numbered places, and
// the private folder for their temporary copies. Knows files only; which of them a record refers to
// is the database's business. Safe from several threads at once.
class LocalStorageArea {
public:
    inline static const QString dataFileIndexKey = QStringLiteral("BrivelGateway.DataFileIndex");

    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // clock: when the index was last written to the settings file (see syncMovedFiles).
    LocalStorageArea(QString storageRoot, UserDefaults& defaults, Clock clock = {});
    // Writes the next index when the file is behind.
    ~LocalStorageArea();
    LocalStorageArea(const LocalStorageArea&) = delete;
    LocalStorageArea& operator=(const LocalStorageArea&) = delete;

    static LocalStorageArea& shared();
    // "Orlun Data" in the user's Documents folder.
    static QString defaultStorageRoot();

    // The storage folder, created (private to the user) when it is missing. Throws PrivateFolderError.
    QString storageRootURL() const;
    // Where a stored file's relative path lies; empty for a path that would leave the storage folder.
    QString absoluteStoragePath(const QString& relativePath) const;
    // A private folder for temporary copies on the storage folder's file system. Throws PrivateFolderError.
    QString temporaryFolder() const;

    // Moves each file into the next numbered place of the storage folder and returns the places of
    // those it moved, in order. A file already at a place is never replaced: the index moves on. The
    // next index is kept in memory; syncMovedFiles() writes it to the settings.
    QStringList moveFilesIntoStorage(const QStringList& sources);
    // Makes the names of the files moved in so far survive a power cut (one fsync of each folder they
    // went to, and of a folder's parent when the folder was made) and sets the next index in the
    // settings when it moved on. The settings file gets it at most once a second (and at the end), as
    // each write replaces the file: the index on disk is a lower bound after a crash, which is safe
    // since a place found taken is skipped. False when a folder could not be synced (it is tried again
    // next time).
    [[nodiscard]] bool syncMovedFiles();

    // The path a record keeps for a stored file: relative to the storage folder, or only the file's
    // name when it lies outside.
    QString recordedPath(const QString& filePath) const;
    // Where a recorded path lies: inside the storage folder, or empty.
    QString fileURL(const QString& storagePath) const;
    // Every regular file in the storage folder, sorted; temporary copies, failed files and links are
    // left out.
    QStringList storedFiles() const;
    // Whether a path relative to the storage folder is one moveFilesIntoStorage() gives: a numbered
    // file in a numbered folder.
    static bool isStoragePlace(const QString& relativePath);
    // The regular files at such places, in no order: read from the folders' entries alone, without
    // looking at each file, so it stays quick for a large store.
    QStringList storagePlaces() const;
    // The files in the folder of temporary copies; none while the folder is missing.
    QStringList temporaryCopies() const;
    // Moves a file that cannot be imported into the private "Failed" folder of the storage folder,
    // never replacing a file there, and returns where it now lies. Throws GatewayImportError
    // (moveToLocalDirectoryFailed); the file then stays where it was.
    QString keepFailedFile(const QString& source);
    // Removes the files of these recorded paths; returns how many were removed. Nothing outside the
    // storage folder is ever removed, and folders stay.
    qint64 removeStoredFiles(const QStringList& storagePaths);

    // The disk space of the files this object moved in or kept aside, less that of the files it
    // removed, since it was made: what a measurement of the folder adds to its last walk.
    qint64 storedBytesChange() const { return m_storedBytesChange; }

private:
    QString m_root;
    UserDefaults& m_defaults;
    std::mutex m_moveLock;   // one move at a time, so no two files get the same place
    // Guarded by m_moveLock: the next index (read from the settings at the first move), the index
    // written last, and the folders whose entries changed since the last sync.
    std::optional<qint64> m_nextIndex;
    std::optional<qint64> m_writtenIndex;   // in the settings file
    std::optional<std::chrono::steady_clock::time_point> m_indexWrittenAt;
    Clock m_clock;
    QSet<QString> m_foldersToSync;
    std::atomic<qint64> m_storedBytesChange = 0;
};
