#pragma once

#include "KorUtils/KorUtilsError.h"

#include <QString>

// A folder that only its owner may enter (0700): temporary copies of patient data, logs, the store.
namespace PrivateFolder {

// Creates each missing folder of the path with mode 0700 and makes the last one 0700 whatever the
// umask. Throws PrivateFolderError naming the folder and the system's reason. Returns false when the
// folder is there but its file system keeps no modes (some FAT and network mounts): it is as private
// as that file system allows, and the caller says so once.
bool ensure(const QString& path);

// Like ensure(), but the last folder must not exist yet: a folder someone else could have prepared is
// never taken over. Throws PrivateFolderError when it exists.
bool createNew(const QString& path);

// Gives a file mode 0600 unless it has it already (a chmod, even to the same mode, is a change the
// file system must journal). False when the file cannot be read or changed.
bool makeFilePrivate(const QString& path);

// Whether a failed chmod says the file system keeps no modes (FAT and some network mounts) rather than
// that the caller may not change them.
bool isModeUnsupported(int error);

} // namespace PrivateFolder

class PrivateFolderError final : public KorUtilsError {
public:
    PrivateFolderError(const QString& path, const QString& reason)
        : KorUtilsError(QStringLiteral("Could not create the private folder %1: %2").arg(path, reason).toStdString())
    {
    }
};
