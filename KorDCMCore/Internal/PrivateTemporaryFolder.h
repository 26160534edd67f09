#pragma once

#include <QString>

#include <mutex>

// A folder under the system's temporary folder that only this user can enter (0700), made once per
// process, made anew when it was removed or is no longer private, and removed at exit when empty.
// Copies of patient data go there and nowhere else in the temporary folder.
class PrivateTemporaryFolder {
public:
    static PrivateTemporaryFolder& shared();
    ~PrivateTemporaryFolder();
    PrivateTemporaryFolder(const PrivateTemporaryFolder&) = delete;
    PrivateTemporaryFolder& operator=(const PrivateTemporaryFolder&) = delete;

    // A new, empty file (0600) named prefix + six random characters + suffix; throws
    // DicomConversionError(cannotWrite) when none can be made.
    QString createFile(const QString& prefix, const QString& suffix);
    // The same in a folder of the caller's.
    static QString createFileIn(const QString& folder, const QString& prefix, const QString& suffix);

private:
    PrivateTemporaryFolder() = default;
    void makeFolder();   // with m_mutex held
    bool folderIsPrivate() const;

    std::mutex m_mutex;
    QString m_path;
};
