#pragma once

#include <QString>
#include <QStringList>

// One unpacked archive: walk extractedFolder; temporaryFolder goes when its extractor is done.
struct ArchiveExtraction {
    QString extractedFolder;        // temporaryFolder + "/extracted"
    QString temporaryFolder;        // "BrivelGatewayManualImport-<UUID>" in the user's temporary folder
    int depth = 0;                  // archives around the unpacked one: 0 for one the user chose
    qint64 extractedFiles = 0;
    qint64 skippedEntries = 0;      // links, devices, names that lead outside or are too long: worth a warning
    QStringList skippedEntryReasons;   // why, each reason once in the order met ("entry_name_too_long", ...)
    bool privateModeNotKept = false;   // the file system refused or ignored 0600 and 0700: worth a warning
};
