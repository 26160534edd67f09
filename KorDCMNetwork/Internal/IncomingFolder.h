#pragma once

#include <QString>

#include <memory>
#include <optional>

class IncomingFileSystem;

// The folder the listener writes received files into. Every file gets a name of our own (never one
// the sender chose) and is private to the user; it is written under a hidden part name and only
// takes its final name once it is complete and on disk, so a reader of the folder never sees half a
// file, and a file under its final name outlives a power cut.
class IncomingFolder {
public:
    struct Reservation {
        QString partPath;    // ".<id>.dcm.part": the file being written
        QString finalPath;   // "<id>.dcm": its name once complete
    };

    // The folder at this path, created private (0700) when missing; none, with the reason in
    // error, when it cannot be created or written. Its files go to disk through these calls.
    static std::optional<IncomingFolder> open(const QString& path, QString& error,
                                              std::shared_ptr<IncomingFileSystem> fileSystem = nullptr);

    const QString& path() const { return m_path; }
    IncomingFileSystem& fileSystem() const { return *m_fileSystem; }

    // Makes every file this thread creates from now on private (0600): the thread gets a umask of
    // its own. False where the system refuses; reserve() then creates each file itself.
    static bool makeNewFilesPrivateOnThisThread();

    // A fresh part name; on a thread whose new files are not private by itself, also the empty
    // file (0600) under it. None, with the reason, when it cannot be made.
    std::optional<Reservation> reserve(QString& error) const;
    // Gives the complete file, its data already synced, its final name and syncs the folder, so the
    // name is on disk too when this returns true. Never replaces an existing file; a name that
    // cannot be synced is taken back, and the caller discards the part as after any failure.
    [[nodiscard]] bool commit(const Reservation& reservation, QString& error) const;
    // Removes the part file of a reservation that will not be completed.
    void discard(const Reservation& reservation) const;

private:
    IncomingFolder(QString path, std::shared_ptr<IncomingFileSystem> fileSystem)
        : m_path(std::move(path)), m_fileSystem(std::move(fileSystem))
    {
    }

    QString m_path;
    std::shared_ptr<IncomingFileSystem> m_fileSystem;
};
