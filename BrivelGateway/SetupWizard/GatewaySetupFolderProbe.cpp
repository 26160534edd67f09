/*
 * Examines a folder on the calling thread with QFileInfo, POSIX access() and a throwaway
 * QSaveFile. check stops at the first test that fails, so a result carries at most one issue.
 */
#include "BrivelGateway/SetupWizard/GatewaySetupFolderProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <unistd.h>

namespace {

bool isFolder(const QString& folder)
{
    const QFileInfo info(folder);
    // An empty path is rejected outright instead of being resolved against the current directory.
    return !folder.isEmpty() && info.exists() && info.isDir();
}

bool mayEnterAndRead(const QString& folder)
{
    // Execute permission is what allows entering the folder, so R_OK alone would not be enough.
    return ::access(QFile::encodeName(folder).constData(), R_OK | X_OK) == 0;
}

} // namespace

namespace GatewaySetupFolderProbe {

FolderValidationResult check(const QString& folder)
{
    FolderValidationResult result{.path = folder};
    if (!isFolder(folder))
        result.bookmarkIssue = folderUnavailableMessage;
    else if (!mayEnterAndRead(folder))
        result.bookmarkIssue = accessRefusedMessage;
    else if (!probeFolderWritable(folder))
        result.writeIssue = notWritableMessage;
    return result;
}

bool probeFolderWritable(const QString& folder)
{
    // A random UUID in the name makes a clash with an existing file or another probe unlikely.
    const QString name =
        QDir(folder).filePath(writeProbePrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    QSaveFile probe(name);
    // Exactly five bytes must be written, and the commit must move the finished file into place.
    const bool written = probe.open(QIODevice::WriteOnly) && probe.write("probe") == 5 && probe.commit();
    if (!written) {
        QFile::remove(name);   // an unfinished atomic write leaves nothing of its own
        return false;
    }
    // Success also requires deleting the probe file, so a folder that allows creating a file but
    // not removing it counts as not writable.
    return QFile::remove(name);
}

bool isUsableFolder(const QString& folder)
{
    // Unlike check, this also asks for write permission through access() and writes nothing.
    return isFolder(folder) && ::access(QFile::encodeName(folder).constData(), R_OK | W_OK | X_OK) == 0;
}

} // namespace GatewaySetupFolderProbe
