#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class IncomingFileSystem;
class SharedFolderSync;

// Where the listener writes received files: a private folder (0700) of its own inside the folder
// the user chose, so it never takes the user's files there for its own. Every file gets a name of
// our own (never one the sender chose) and is private to the user; it is written under a hidden part
// name and only takes its final name once it is complete and on disk, so a reader of the folder
// never sees half a file, and a file under its final name outlives a power cut.
class IncomingFolder {
public:
    struct Reservation {
        QString partPath;    // ".<id>.dcm.part": the file being written
        QString finalPath;   // "<id>.dcm": its name once complete
    };

    // The private folder inside the chosen folder at this path, each created private (0700) when
    // missing; none, with the reason in error, when either cannot be created or written. Its files
    // go to disk through these calls (none: the system's own).
    static std::optional<IncomingFolder> open(const QString& path, QString& error,
                                              std::shared_ptr<IncomingFileSystem> fileSystem = nullptr);

    // Where received files are written.
    const QString& path() const { return m_path; }
    IncomingFileSystem& fileSystem() const { return *m_fileSystem; }

    // The complete files a listener on the chosen folder received and that are still there, oldest
    // first: those in its private folder, and those of our own name that earlier versions wrote
    // directly into the chosen folder. Nothing else in the chosen folder is ever listed.
    static QStringList receivedFiles(const QString& path);
    // The part files a listener on the chosen folder left when it was ended while writing them.
    static QStringList partFiles(const QString& path);

    // Makes every file this thread creates from now on private (0600): the thread gets a umask of
    // its own. False where the system refuses; reserve() then creates each file itself.
    static bool makeNewFilesPrivateOnThisThread();

    // A fresh part name; on a thread whose new files are not private by itself, also the empty
    // file (0600) under it. None, with the reason, when it cannot be made.
    std::optional<Reservation> reserve(QString& error) const;
    // Gives the complete file, its data already synced, its final name and syncs the folder, so the
    // name is on disk too when this returns true; names given at the same time share one sync.
    // Never replaces an existing file; a name that cannot be synced is taken back, and the caller
    // discards the part as after any failure.
    [[nodiscard]] bool commit(const Reservation& reservation, QString& error) const;
    // Removes the part file of a reservation that will not be completed.
    void discard(const Reservation& reservation) const;

private:
    IncomingFolder(QString path, std::shared_ptr<IncomingFileSystem> fileSystem);

    QString m_path;
    std::shared_ptr<IncomingFileSystem> m_fileSystem;
    std::shared_ptr<SharedFolderSync> m_folderSync;   // shared by the copies of this folder
};
