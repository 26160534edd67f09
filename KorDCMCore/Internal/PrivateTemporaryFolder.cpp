/*
 * Keeps one private folder for the process. Before each new file it checks that the folder is
 * still a directory owned by this user with no group or other permission bits, and makes a fresh,
 * uniquely named one when it is not. Files are made with mkstemps, so each name is new and no
 * existing file is opened.
 */
#include "KorDCMCore/Internal/PrivateTemporaryFolder.h"

#include "KorDCMCore/KorDCMErrors.h"
#include "KorUtils/Files/PrivateFolder.h"
#include "KorUtils/Files/SystemErrorText.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {


} // namespace

PrivateTemporaryFolder& PrivateTemporaryFolder::shared()
{
    // Made on first use and destroyed at process exit, which is when the destructor removes the
    // empty folder.
    static PrivateTemporaryFolder folder;
    return folder;
}

PrivateTemporaryFolder::~PrivateTemporaryFolder()
{
    if (!m_path.isEmpty())
        ::rmdir(QFile::encodeName(m_path).constData());   // fails, harmlessly, while files remain
}

bool PrivateTemporaryFolder::folderIsPrivate() const
{
    struct stat status {};
    // lstat does not follow a symbolic link, so a link put in the folder's place fails S_ISDIR and
    // a new folder is made.
    return !m_path.isEmpty() && ::lstat(QFile::encodeName(m_path).constData(), &status) == 0
           && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

void PrivateTemporaryFolder::makeFolder()
{
    // Qt gives an empty path when TMPDIR names no folder; that must not become the root folder.
    const QString parent = QDir::tempPath();
    if (parent.isEmpty())
        throw DicomConversionError(DicomConversionError::Kind::cannotWrite, QStringLiteral("no temporary folder"));
    // A name nobody can guess, made new: a folder someone else prepared is never taken over.
    const QString path = parent + QStringLiteral("/KorDCMCore-") + QUuid::createUuid().toString(QUuid::Id128);
    try {
        PrivateFolder::createNew(path);
    } catch (const PrivateFolderError& error) {
        throw DicomConversionError(DicomConversionError::Kind::cannotWrite, QString::fromStdString(error.what()));
    }
    // m_path changes only once the folder exists, so after a failure the next createFile tries
    // again.
    m_path = path;
}

QString PrivateTemporaryFolder::createFile(const QString& prefix, const QString& suffix)
{
    const std::lock_guard lock(m_mutex);
    // Checked on every call under the mutex, so a folder removed or opened up since the last file
    // is replaced before the next file goes in.
    if (!folderIsPrivate())
        makeFolder();
    return createFileIn(m_path, prefix, suffix);
}

QString PrivateTemporaryFolder::createFileIn(const QString& folder, const QString& prefix, const QString& suffix)
{
    // For example, prefix "copy-" and suffix ".dcm" give ".../copy-XXXXXX.dcm", and mkstemps is
    // told the suffix is 4 bytes long, so only the six X's are replaced, in pattern itself.
    QByteArray pattern = QFile::encodeName(folder + u'/' + prefix + QStringLiteral("XXXXXX") + suffix);
    const int descriptor = ::mkstemps(pattern.data(), static_cast<int>(QFile::encodeName(suffix).size()));   // 0600
    if (descriptor < 0)
        throw DicomConversionError(DicomConversionError::Kind::cannotWrite, systemErrorText());
    ::close(descriptor);
    return QFile::decodeName(pattern);
}
