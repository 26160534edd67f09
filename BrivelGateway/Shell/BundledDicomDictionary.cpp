/*
 * Finds the bundled DICOM dictionary in the application's data folders and, when found, sets
 * DCMDICTPATH to its path in file-name encoding.
 */
#include "BrivelGateway/Shell/BundledDicomDictionary.h"

#include <QFile>
#include <QStandardPaths>

std::optional<QString> BundledDicomDictionary::path()
{
    const QString found = QStandardPaths::locate(QStandardPaths::AppDataLocation, fileName);
    if (found.isEmpty())
        return std::nullopt;
    return found;
}

void BundledDicomDictionary::use()
{
    if (const std::optional<QString> dictionary = path())
        qputenv("DCMDICTPATH", QFile::encodeName(*dictionary));
}
